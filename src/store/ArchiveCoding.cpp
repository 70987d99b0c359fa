/*
 * Encodes and decodes the archive's integers and length-prefixed strings over a CByteSource.
 * Writers append little-endian bytes to a std::string; readers pull bytes through the source's
 * ReadExact. The string reader first decodes a length prefix, which may announce a UTF-16 string
 * that is then converted to UTF-8. Every reader returns false on a short source and leaves its
 * output untouched.
 */
#include "store/ArchiveCoding.h"

#include <cstring>

#include "platform/Utf8Text.h"

namespace {

// The largest length a single prefix byte carries; 0xFF is kept as the escape to the longer forms.
constexpr std::uint32_t kMaxOneByteLength = 0xFE;
// The largest 16-bit length, because 0xFFFE and 0xFFFF are markers after the escape byte; so 65534
// already needs the 32-bit form.
constexpr std::uint32_t kMaxTwoByteLength = 0xFFFD;
constexpr std::uint8_t kLongerPrefix = 0xFF;
constexpr std::uint16_t kWideMarker = 0xFFFE;
constexpr std::uint16_t kFourByteMarker = 0xFFFF;

void PutLittleEndian(std::string* dst, std::uint32_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        dst->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool GetLittleEndian(CByteSource& source, int byteCount, std::uint32_t* value)
{
    // byteCount must be 1 to 4 to fit this array; the bytes are then assembled least significant
    // first.
    unsigned char bytes[4];
    if (!source.ReadExact(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(byteCount)))
        return false;
    std::uint32_t result = 0;
    for (int i = 0; i < byteCount; ++i)
        result |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    *value = result;
    return true;
}

enum class EPrefix
{
    Length,
    WideMarker,
    Short
};

// Reads one length prefix. When wideMarkerAllowed, FF FE FF announces a wide string instead of a length.
EPrefix GetLengthPrefix(CByteSource& source, bool wideMarkerAllowed, std::uint32_t* length)
{
    std::uint32_t value = 0;
    if (!GetLittleEndian(source, 1, &value))
        return EPrefix::Short;
    if (value != kLongerPrefix) {
        *length = value;
        return EPrefix::Length;
    }
    // After an FF, two bytes follow: an ordinary length, the wide marker, or FFFF announcing a
    // 32-bit length.
    if (!GetLittleEndian(source, 2, &value))
        return EPrefix::Short;
    // When the marker is not allowed, FE FF falls through and is the plain length 65534.
    if (value == kWideMarker && wideMarkerAllowed)
        return EPrefix::WideMarker;
    if (value == kFourByteMarker && !GetLittleEndian(source, 4, &value))
        return EPrefix::Short;
    *length = value;
    return EPrefix::Length;
}

bool GetBytes(CByteSource& source, std::uint64_t count, std::string* bytes)
{
    // A damaged prefix claiming, say, 4 GB on a 100-byte file fails here, before the string is
    // sized.
    if (count > source.Remaining())
        return false;
    std::string result(static_cast<std::size_t>(count), '\0');
    if (!source.ReadExact(result.data(), result.size()))
        return false;
    *bytes = std::move(result);
    return true;
}

} // namespace

void PutArchiveInt(std::string* dst, std::int32_t value)
{
    PutLittleEndian(dst, static_cast<std::uint32_t>(value), 4);
}

void PutArchiveString(std::string* dst, std::string_view value)
{
    const auto length = static_cast<std::uint32_t>(value.size());
    // For example, 300 bytes get FF 2C 01 before them, and 70000 bytes get FF FF FF 70 11 01 00.
    if (length <= kMaxOneByteLength) {
        PutLittleEndian(dst, length, 1);
    } else if (length <= kMaxTwoByteLength) {
        PutLittleEndian(dst, kLongerPrefix, 1);
        PutLittleEndian(dst, length, 2);
    } else {
        PutLittleEndian(dst, kLongerPrefix, 1);
        PutLittleEndian(dst, kFourByteMarker, 2);
        PutLittleEndian(dst, length, 4);
    }
    dst->append(value);
}

bool CMemoryByteSource::ReadExact(char* dst, std::size_t n)
{
    // A short request consumes nothing, so the view still holds every byte after a false return.
    if (n > m_bytes.size())
        return false;
    std::memcpy(dst, m_bytes.data(), n);
    m_bytes.remove_prefix(n);
    return true;
}

bool GetArchiveInt(CByteSource& source, std::int32_t* value)
{
    std::uint32_t bits = 0;
    if (!GetLittleEndian(source, 4, &bits))
        return false;
    *value = static_cast<std::int32_t>(bits);
    return true;
}

bool GetArchiveString(CByteSource& source, std::string* value)
{
    std::uint32_t length = 0;
    switch (GetLengthPrefix(source, true, &length)) {
    case EPrefix::Short:
        return false;
    case EPrefix::Length:
        return GetBytes(source, length, value);
    case EPrefix::WideMarker:
        break;
    }
    std::string utf16;
    // The second prefix is read with the marker disallowed. The byte count is twice the unit
    // count, widened to 64 bits so that 0xFFFFFFFF units cannot overflow.
    if (GetLengthPrefix(source, false, &length) != EPrefix::Length ||
        !GetBytes(source, std::uint64_t{length} * 2, &utf16))
        return false;
    *value = Utf16LeToUtf8(utf16);
    return true;
}

std::string Utf16LeToUtf8(std::string_view utf16le)
{
    constexpr std::uint32_t kReplacement = 0xFFFD;
    std::string result;
    result.reserve(utf16le.size());
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(utf16le[2 * i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(utf16le[2 * i + 1])) << 8;
    };
    // An odd trailing byte is dropped, since only whole two-byte units are counted.
    const std::size_t units = utf16le.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        // A high surrogate pairs only with an immediately following low one; for example D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (isHigh && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
            AppendUtf8(static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00)), &result);
            ++i;
        } else {
            // A low surrogate, or a high one without a low after it, becomes U+FFFD; other units
            // are copied as code points.
            AppendUtf8(static_cast<char32_t>(isHigh || isLow ? kReplacement : unit), &result);
        }
    }
    return result;
}
