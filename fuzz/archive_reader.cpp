// Reads integers and strings in an order the input itself chooses, one bit per value.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t order = data[0];
    CMemoryByteSource source(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    for (int i = 0;; i = (i + 1) % 8) {
        std::int32_t number = 0;
        std::string text;
        const bool got = (order >> i) & 1 ? GetArchiveString(source, &text) : GetArchiveInt(source, &number);
        if (!got)
            break;
    }
    return 0;
}
