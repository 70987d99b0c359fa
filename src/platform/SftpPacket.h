#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The SFTP packets of protocol version 3 (draft-ietf-secsh-filexfer-02), as OpenSSH's sftp-server speaks
// them. Every packet is a uint32 length of what follows, a byte of type and, for all but INIT and VERSION,
// a uint32 request id; numbers are big-endian, a string is a uint32 length and its bytes. Writers append to
// a buffer byte by byte; the reader consumes a view and fails cleanly when it runs short.

namespace Sftp {

constexpr std::uint32_t kVersion = 3;

enum EType : std::uint8_t
{
    kInit = 1,
    kVersionReply = 2,
    kOpen = 3,
    kClose = 4,
    kRead = 5,
    kWrite = 6,
    kLstat = 7,
    kFstat = 8,
    kSetstat = 9,
    kFsetstat = 10,
    kOpendir = 11,
    kReaddir = 12,
    kRemove = 13,
    kMkdir = 14,
    kRmdir = 15,
    kRealpath = 16,
    kStat = 17,
    kRename = 18,
    kReadlink = 19,
    kSymlink = 20,
    kStatus = 101,
    kHandle = 102,
    kData = 103,
    kName = 104,
    kAttrs = 105,
    kExtended = 200,
    kExtendedReply = 201,
};

// SSH_FX_* of a STATUS.
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kEof = 1;
constexpr std::uint32_t kNoSuchFile = 2;
constexpr std::uint32_t kPermissionDenied = 3;
constexpr std::uint32_t kFailure = 4;
constexpr std::uint32_t kBadMessage = 5;
constexpr std::uint32_t kNoConnection = 6;
constexpr std::uint32_t kConnectionLost = 7;
constexpr std::uint32_t kOpUnsupported = 8;

// SSH_FXF_* of an OPEN.
constexpr std::uint32_t kOpenRead = 0x01;
constexpr std::uint32_t kOpenWrite = 0x02;
constexpr std::uint32_t kOpenAppend = 0x04;
constexpr std::uint32_t kOpenCreate = 0x08;
constexpr std::uint32_t kOpenTruncate = 0x10;
constexpr std::uint32_t kOpenExclusive = 0x20;

// SSH_FILEXFER_ATTR_* of an attribute block.
constexpr std::uint32_t kAttrSize = 0x01;
constexpr std::uint32_t kAttrUidGid = 0x02;
constexpr std::uint32_t kAttrPermissions = 0x04;
constexpr std::uint32_t kAttrTimes = 0x08;
constexpr std::uint32_t kAttrExtended = 0x80000000;

// The fields of a packet, appended in order.
class CWriter
{
public:
    CWriter& Byte(std::uint8_t value);
    CWriter& Uint32(std::uint32_t value);
    CWriter& Uint64(std::uint64_t value);
    CWriter& String(std::string_view value);
    const std::string& Bytes() const { return m_strBody; }

private:
    std::string m_strBody;
};

// Fields read from the front of a packet's bytes; each returns false, and leaves the value alone, when
// too few bytes are left.
class CReader
{
public:
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}
    bool Byte(std::uint8_t* value);
    bool Uint32(std::uint32_t* value);
    bool Uint64(std::uint64_t* value);
    bool String(std::string* value);
    std::size_t Left() const { return m_bytes.size(); }

private:
    std::string_view m_bytes;
};

// The bytes on the wire of a packet of type with these fields (the request id first among them).
std::string Packet(std::uint8_t type, std::string_view fields);

} // namespace Sftp
