/*
 * Converts between SFTP version 3 attribute blocks and struct stat. ReadAttributes reads the flags
 * word, then each group the flags name, in the fixed order size, owner, permissions, times,
 * extended, and stops at the first field that runs short. WriteAttributes writes the same order
 * for whichever fields a CSftpChange holds and never writes extended pairs.
 */
#include "platform/SftpAttributes.h"

namespace {

bool ReadSize(Sftp::CReader& reader, std::uint32_t flags, struct stat* st)
{
    if ((flags & Sftp::kAttrSize) == 0)
        return true;
    std::uint64_t size = 0;
    if (!reader.Uint64(&size))
        return false;
    st->st_size = static_cast<off_t>(size);
    // Rounded up to 512-byte units, as st_blocks counts them: a 513-byte file gives 2.
    st->st_blocks = static_cast<blkcnt_t>((size + 511) / 512);
    return true;
}

bool ReadOwner(Sftp::CReader& reader, std::uint32_t flags, struct stat* st)
{
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    if ((flags & Sftp::kAttrUidGid) == 0)
        return true;
    if (!reader.Uint32(&uid) || !reader.Uint32(&gid))
        return false;
    st->st_uid = uid;
    st->st_gid = gid;
    return true;
}

bool ReadMode(Sftp::CReader& reader, std::uint32_t flags, struct stat* st)
{
    std::uint32_t mode = 0;
    if ((flags & Sftp::kAttrPermissions) == 0)
        return true;
    if (!reader.Uint32(&mode))
        return false;
    st->st_mode = mode;
    return true;
}

bool ReadTimes(Sftp::CReader& reader, std::uint32_t flags, struct stat* st)
{
    std::uint32_t accessed = 0;
    std::uint32_t modified = 0;
    if ((flags & Sftp::kAttrTimes) == 0)
        return true;
    if (!reader.Uint32(&accessed) || !reader.Uint32(&modified))
        return false;
    st->st_atim = {static_cast<time_t>(accessed), 0};
    st->st_mtim = {static_cast<time_t>(modified), 0};
    st->st_ctim = st->st_mtim; // the nearest the block tells
    return true;
}

// Extended pairs carry nothing stat has; they are read past.
bool SkipExtended(Sftp::CReader& reader, std::uint32_t flags)
{
    std::uint32_t count = 0;
    if ((flags & Sftp::kAttrExtended) == 0)
        return true;
    if (!reader.Uint32(&count))
        return false;
    // Each pair is two strings, read and dropped; a count larger than what remains fails on the
    // first short string.
    for (std::string type, data; count > 0; --count)
        if (!reader.String(&type) || !reader.String(&data))
            return false;
    return true;
}

} // namespace

bool ReadAttributes(Sftp::CReader& reader, struct stat* st)
{
    *st = {};
    // Fields the flags leave out stay zero; the link count and block size are set here because
    // version 3 never sends them.
    st->st_nlink = 1;
    st->st_blksize = 4096;
    std::uint32_t flags = 0;
    // The && chain stops at the first part that fails, leaving st partly filled while the caller
    // gets false.
    return reader.Uint32(&flags) && ReadSize(reader, flags, st) && ReadOwner(reader, flags, st) &&
           ReadMode(reader, flags, st) && ReadTimes(reader, flags, st) && SkipExtended(reader, flags);
}

void WriteAttributes(const CSftpChange& change, Sftp::CWriter& writer)
{
    std::uint32_t flags = 0;
    flags |= change.size ? Sftp::kAttrSize : 0;
    flags |= change.owner ? Sftp::kAttrUidGid : 0;
    flags |= change.mode ? Sftp::kAttrPermissions : 0;
    flags |= change.times ? Sftp::kAttrTimes : 0;
    // The flags go first because the reader learns from them which fields follow.
    writer.Uint32(flags);
    if (change.size)
        writer.Uint64(*change.size);
    if (change.owner)
        writer.Uint32(change.owner->first).Uint32(change.owner->second);
    if (change.mode)
        writer.Uint32(*change.mode);
    if (change.times)
        writer.Uint32(change.times->first).Uint32(change.times->second);
}
