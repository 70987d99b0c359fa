#pragma once

#include <sys/stat.h>

#include "engine/EntryRef.h"
#include "engine/ExtendedAttributes.h"
#include "platform/DriveTraits.h"

// What of a copy's owner (when run as root), mode and modification time differs from its source's, as far
// as the copy's drive keeps them: one that keeps coarser times than the source is not written to again for
// what it cannot keep.
struct CAttributeDifferences
{
    bool bOwner = false;
    bool bMode = false;
    bool bTime = false;
};
CAttributeDifferences AttributesThatDiffer(const struct stat& copy, const struct stat& source, bool asRoot,
                                           const CDriveTraits& drive);

// Gives an entry of a copy what its source has beside its content: the owner (when run as root), the
// mode, the extended attributes and the times, in that order, since a change of owner clears the setuid
// and setgid bits and file capabilities. Only what differs from now (the copy as it is) is set, so an
// unchanged entry is not written to. What the copy's drive does not keep is not set at all: a drive
// formatted for Windows ignores a mode or an owner, or worse, takes the change for a write and stamps the
// entry with the time of day. Each entry is reached through the calls of its side. Returns 0 or the errno
// of a mode or an attribute that could not be written.
int CopyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy, const struct stat& now,
                 bool asRoot, EAttributeSync attributes, const CDriveTraits& drive);
