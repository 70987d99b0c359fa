#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/SftpAttributes.h"
#include "platform/SftpConnection.h"

// The requests of one round trip that several callers make, each returning 0 or errno.

// A request answered by a status alone.
int SftpStatusCall(CSftpConnection& connection, std::uint8_t type, const Sftp::CWriter& fields);
int SftpExtendedStatusCall(CSftpConnection& connection, const std::string& name, const Sftp::CWriter& fields);

// STAT, or LSTAT when the last link is not to be followed.
int SftpStat(CSftpConnection& connection, const std::string& path, bool follow, struct stat* st);

// statvfs@openssh.com: the drive's sizes and free space. ENOTSUP from a server without it.
int SftpStatVfs(CSftpConnection& connection, const std::string& path, struct statvfs* st);

// Version 3 answers most failures with SSH_FX_FAILURE alone, which comes here as EIO. These say what
// it stood for when the server can show it for certain, and leave error as it was otherwise.
// A write that failed: ENOSPC when the drive holding path has no room for length bytes and a block.
int NarrowWriteFailure(CSftpConnection& connection, int error, const std::string& path, std::uint64_t length);
// A request that makes path (mkdir, an exclusive open, a rename that does not replace, a link):
// EEXIST when something is there, ENOSPC when the drive has no block or no entry left.
int NarrowMakeFailure(CSftpConnection& connection, int error, const std::string& path);
