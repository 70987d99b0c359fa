#pragma once

class CSystemCalls;

#include "engine/EntryRef.h"

// Which extended attributes a copy needs looked at.
enum class EAttributeSync
{
    SourceOnly, // the copy is new and has none of its own
    Both        // the copy may have attributes the source has not (an old copy, one tagged since, an inherited ACL)
};

// Makes the copy's extended attributes those of its source, in every namespace the process may read
// and write: user, and trusted and security as root; ACLs are among them (system.posix_acl_*), file
// capabilities too (security.capability). Attributes the copy has beyond the source's are removed.
// What the file system or the process's rights do not allow is passed over, as cp -a does. Returns 0 or
// the errno of a failure that matters (no space for them, for one).
int CopyExtendedAttributes(const CEntryRef& source, const CEntryRef& copy, EAttributeSync sync);

// Whether a folder gives the entries made in it an ACL (it has a default ACL).
bool HasDefaultAcl(int folderFd, CSystemCalls& calls);
