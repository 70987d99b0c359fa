/*
 * Reads the fuzzer's bytes as a list of profile items, catching and ignoring the error thrown for
 * damaged data.
 */
#include "FuzzSupport.h"
#include "store/CDataFileError.h"
#include "store/ProfileFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<CProfileItem> items;
    CArchive archive = ArchiveOver(data, size);
    try {
        ReadProfileItems(archive, items);
    } catch (const CDataFileError&) {
    }
    return 0;
}
