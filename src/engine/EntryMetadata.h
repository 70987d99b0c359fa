#pragma once

#include <sys/stat.h>

#include "engine/EntryRef.h"
#include "engine/ExtendedAttributes.h"

// Gives an entry of a copy what its source has beside its content: the owner (when run as root), the
// mode, the extended attributes and the times, in that order, since a change of owner clears the setuid
// and setgid bits and file capabilities. Only what differs from now (the copy as it is) is set, so an
// unchanged entry is not written to. Best effort, as with cp -a: a file system without owners or modes
// (FAT) still gets the contents. Returns 0 or the errno of an attribute that could not be written.
int CopyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy, const struct stat& now,
                 bool asRoot, EAttributeSync attributes);
