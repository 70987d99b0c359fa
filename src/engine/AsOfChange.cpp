/*
 * Tells whether an entry recorded at a backup still matches what is at its original path now, by
 * comparing its kind, size and modification time with lstat's result.
 */
#include "engine/AsOfChange.h"

#include <sys/stat.h>

EAsOfChange AsOfChangeOf(const CAsOfEntry& then, const std::string& originalPath)
{
    struct stat now = {};
    // Any lstat failure counts as not there, not only a missing path.
    if (::lstat(originalPath.c_str(), &now) != 0)
        return EAsOfChange::NotThereNow;
    // Other matches anything that is neither a regular file, a folder nor a link.
    const bool sameKind = (then.kind == CAsOfEntry::EKind::File && S_ISREG(now.st_mode)) ||
                          (then.kind == CAsOfEntry::EKind::Folder && S_ISDIR(now.st_mode)) ||
                          (then.kind == CAsOfEntry::EKind::Link && S_ISLNK(now.st_mode)) ||
                          (then.kind == CAsOfEntry::EKind::Other && !S_ISREG(now.st_mode) && !S_ISDIR(now.st_mode) &&
                           !S_ISLNK(now.st_mode));
    // A folder's size is the file system's, not what it holds.
    const bool sameSize =
        then.kind == CAsOfEntry::EKind::Folder || then.nSize == static_cast<std::uint64_t>(now.st_size);
    // Both the seconds and the nanoseconds must match, so a time kept at a coarser precision
    // counts as changed.
    const bool sameTime = then.mtime.tv_sec == now.st_mtim.tv_sec && then.mtime.tv_nsec == now.st_mtim.tv_nsec;
    return sameKind && sameSize && sameTime ? EAsOfChange::Same : EAsOfChange::ChangedSince;
}
