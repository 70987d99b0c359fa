#pragma once

// The archive encoding that every data file is a flat sequence of. All numbers are little-endian.
//
//   integer  4 bytes, two's complement, least significant byte first.
//   string   a length prefix, then that many bytes (UTF-8 here), no terminator. For a length n:
//              n <= 254             1 byte:  n
//              255 <= n <= 65533    3 bytes: FF, n as 16 bits
//              n >= 65534           7 bytes: FF FF FF, n as 32 bits
//            An empty string is the single byte 00.
//   wide     read only: FF FE FF, then a second prefix read by the rules above (where FF FE is an
//            ordinary 16-bit length) giving n UTF-16 units, then 2n bytes; converted to UTF-8.
//
// There is no header, tag, padding or trailer: a file's own reader knows the sequence of its values.

#include <cstdint>
#include <string>
#include <string_view>

void PutArchiveInt(std::string* dst, std::int32_t value);
void PutArchiveString(std::string* dst, std::string_view value);

// Bytes for a reader to consume. Remaining() bounds every allocation: a length prefix larger than what
// is left can only belong to a damaged file, so nothing is allocated for it.
class CByteSource
{
public:
    virtual ~CByteSource() = default;

    // Fills dst with exactly n bytes, or returns false when fewer than n are left.
    virtual bool ReadExact(char* dst, std::size_t n) = 0;
    virtual std::uint64_t Remaining() const = 0;
};

// The source over bytes in memory.
class CMemoryByteSource final : public CByteSource
{
public:
    explicit CMemoryByteSource(std::string_view bytes) : m_bytes(bytes) {}

    bool ReadExact(char* dst, std::size_t n) override;
    std::uint64_t Remaining() const override { return m_bytes.size(); }

private:
    std::string_view m_bytes;
};

// Each returns false, having delivered no value, when the source ends inside the value.
bool GetArchiveInt(CByteSource& source, std::int32_t* value);
bool GetArchiveString(CByteSource& source, std::string* value);

// UTF-16 (least significant byte first) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view utf16le);
