#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "platform/SftpPacket.h"

// SFTP version 3's attribute block: flags, then the size, owner, mode and times it says it holds. Times
// are whole seconds, access and modification always together.

// Reads a block into st, which is filled as stat would fill it for what the block has: no nanoseconds, one
// link (version 3 does not say), blocks estimated from the size. False when the block runs short.
bool ReadAttributes(Sftp::CReader& reader, struct stat* st);

// What a SETSTAT changes: each field only when given.
struct CSftpChange
{
    std::optional<std::uint64_t> size;
    std::optional<std::pair<uid_t, gid_t>> owner;
    std::optional<mode_t> mode;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> times; // access, modification
};

void WriteAttributes(const CSftpChange& change, Sftp::CWriter& writer);
