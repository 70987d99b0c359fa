#include "platform/SftpRequests.h"

#include "platform/Paths.h"

#include <cerrno>

int SftpStatusCall(CSftpConnection& connection, std::uint8_t type, const Sftp::CWriter& fields)
{
    return connection.Call(type, fields).ErrorUnless(Sftp::kStatus);
}

int SftpExtendedStatusCall(CSftpConnection& connection, const std::string& name, const Sftp::CWriter& fields)
{
    if (!connection.HasExtension(name))
        return ENOTSUP;
    return connection.CallExtended(name, fields).ErrorUnless(Sftp::kStatus);
}

int SftpStat(CSftpConnection& connection, const std::string& path, bool follow, struct stat* st)
{
    Sftp::CWriter request;
    request.String(path);
    const CSftpReply reply = connection.Call(follow ? Sftp::kStat : Sftp::kLstat, request);
    if (const int error = reply.ErrorUnless(Sftp::kAttrs))
        return error;
    Sftp::CReader reader(reply.strBody);
    return ReadAttributes(reader, st) ? 0 : EBADMSG;
}

int SftpStatVfs(CSftpConnection& connection, const std::string& path, struct statvfs* st)
{
    if (!connection.HasExtension("statvfs@openssh.com"))
        return ENOTSUP;
    Sftp::CWriter request;
    request.String(path);
    const CSftpReply reply = connection.CallExtended("statvfs@openssh.com", request);
    if (const int error = reply.ErrorUnless(Sftp::kExtendedReply))
        return error;
    // bsize, frsize, blocks, bfree, bavail, files, ffree, favail, fsid, flag, namemax: all uint64.
    std::uint64_t fields[11] = {};
    Sftp::CReader reader(reply.strBody);
    for (std::uint64_t& field : fields)
        if (!reader.Uint64(&field))
            return EBADMSG;
    *st = {};
    st->f_bsize = fields[0];
    st->f_frsize = fields[1];
    st->f_blocks = fields[2];
    st->f_bfree = fields[3];
    st->f_bavail = fields[4];
    st->f_files = fields[5];
    st->f_ffree = fields[6];
    st->f_favail = fields[7];
    st->f_fsid = fields[8];
    st->f_flag = fields[9];
    st->f_namemax = fields[10];
    return 0;
}

namespace {

// Whether the drive holding path has no room for length bytes beside the block a file or a folder's new
// entry may need, or no entry left to give (checked after a failure, so a drive that filled is told apart
// from one that failed).
bool IsFullFor(CSftpConnection& connection, const std::string& path, std::uint64_t length)
{
    struct statvfs drive = {};
    if (SftpStatVfs(connection, path, &drive) != 0)
        return false;
    const bool noEntryLeft = drive.f_files != 0 && drive.f_favail == 0;
    return noEntryLeft || std::uint64_t{drive.f_bavail} * drive.f_frsize < length + drive.f_frsize;
}

} // namespace

int NarrowWriteFailure(CSftpConnection& connection, int error, const std::string& path, std::uint64_t length)
{
    return error == EIO && IsFullFor(connection, path, length) ? ENOSPC : error;
}

int NarrowMakeFailure(CSftpConnection& connection, int error, const std::string& path)
{
    if (error != EIO)
        return error;
    struct stat st = {};
    if (SftpStat(connection, path, false, &st) == 0)
        return EEXIST;
    return IsFullFor(connection, ParentFolder(path), 0) ? ENOSPC : error;
}
