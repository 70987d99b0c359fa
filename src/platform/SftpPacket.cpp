/*
 * Encodes and decodes SFTP wire fields, all big-endian. CWriter appends bytes to a string it owns,
 * Packet frames a block of fields with its length and type, and CReader consumes fields from the
 * front of a view. The multi-field reads work on a copy of the reader and commit it only on
 * success, so a short buffer leaves both the reader and the output untouched.
 */
#include "platform/SftpPacket.h"

namespace Sftp {

CWriter& CWriter::Byte(std::uint8_t value)
{
    m_strBody.push_back(static_cast<char>(value));
    return *this;
}

CWriter& CWriter::Uint32(std::uint32_t value)
{
    // Most significant byte first: 0x01020304 appends 01, 02, 03, 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        Byte(static_cast<std::uint8_t>(value >> shift));
    return *this;
}

CWriter& CWriter::Uint64(std::uint64_t value)
{
    Uint32(static_cast<std::uint32_t>(value >> 32));
    return Uint32(static_cast<std::uint32_t>(value));
}

CWriter& CWriter::String(std::string_view value)
{
    Uint32(static_cast<std::uint32_t>(value.size()));
    m_strBody.append(value);
    return *this;
}

std::string Packet(std::uint8_t type, std::string_view fields)
{
    CWriter framed;
    // The length also counts the type byte, so 5 bytes of fields give a length prefix of 6.
    framed.Uint32(static_cast<std::uint32_t>(fields.size() + 1)).Byte(type);
    std::string bytes = framed.Bytes();
    bytes.append(fields);
    return bytes;
}

bool CReader::Byte(std::uint8_t* value)
{
    if (m_bytes.empty())
        return false;
    *value = static_cast<std::uint8_t>(m_bytes.front());
    m_bytes.remove_prefix(1);
    return true;
}

bool CReader::Uint32(std::uint32_t* value)
{
    if (m_bytes.size() < 4)
        return false;
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
        result = (result << 8) | static_cast<std::uint8_t>(m_bytes[static_cast<std::size_t>(i)]);
    m_bytes.remove_prefix(4);
    *value = result;
    return true;
}

bool CReader::Uint64(std::uint64_t* value)
{
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    // Reading through a copy means a 4-byte remainder cannot consume the high half when the low
    // half is missing.
    CReader copy = *this;
    if (!copy.Uint32(&high) || !copy.Uint32(&low))
        return false;
    *this = copy;
    *value = (std::uint64_t{high} << 32) | low;
    return true;
}

bool CReader::String(std::string* value)
{
    CReader copy = *this;
    std::uint32_t length = 0;
    if (!copy.Uint32(&length) || copy.m_bytes.size() < length)
        return false;
    value->assign(copy.m_bytes.substr(0, length));
    copy.m_bytes.remove_prefix(length);
    *this = copy;
    return true;
}

} // namespace Sftp
