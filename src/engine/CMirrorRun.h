#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "engine/CRunLedger.h"
#include "engine/CTaskPool.h"
#include "engine/EntryRecords.h"
#include "engine/ExtendedAttributes.h"
#include "engine/MirrorChanges.h"
#include "engine/MirrorWalk.h"
#include "platform/CFd.h"
#include "platform/CRunTempNames.h"
#include "platform/CSystemCalls.h"
#include "platform/DriveTraits.h"

// What one mirror's walk and its applier share: the options, the ledger, what the two drives hold, the
// records either side keeps, and the threads. The walk sets it up before the first entry; afterwards only
// the ledger, the records written and bStopped change.
// What the temporary names a copy gives what it writes start with: a rebuild or a view of a copy as it was
// leaves out those a killed run left behind.
constexpr const char* kMirrorTempPrefix = ".zc-tmp-";

struct CMirrorRun
{
    CMirrorRun(CCopyMonitor& monitor, CMirrorOptions runOptions);

    // A source entry's path below the item's root, empty for the root: what its records are keyed by.
    std::string RelativeToItem(const std::string& sourcePath) const;
    // Makes st what the source's records say of the entry, where the source is a copy that has some.
    void ReadThroughRecords(const std::string& sourcePath, struct stat* st) const;
    // Gives st, the copy of a source entry, the identity its records say it has, where the copy's drive
    // cannot show which of its names are one file.
    void ReadCopyIdentity(const std::string& sourcePath, struct stat* st) const;
    // Notes an entry the copy now holds as its source is, where the copy's drive needs records.
    void Record(const std::string& sourcePath, const struct stat& original, const std::string& linkTarget = {});
    // Opens the folder name of the copy's folder that copy's place is in, for the walk to go into; reports
    // what stops it.
    bool OpenCopyFolder(const CPlace& copy, const std::string& name, CFd* folder, struct stat* folderStat);
    // A new entry has no attributes of its own, unless its folder's default ACL gave it one.
    EAttributeSync NewEntrySync(const CWalk& walk) const;

    const CMirrorOptions options;
    // Each side is read and written only through its own calls: the local drive's today, another
    // machine's as well.
    CSystemCalls& sourceCalls;
    CSystemCalls& destinationCalls;
    CRunLedger ledger;
    const bool bAsRoot;
    CDriveTraits drive;          // what the copy's drive can hold
    CDriveTraits sourceDrive;    // what the source's drive can hold
    CDriveTraits metadataKept;   // what of an entry's metadata the copy is given
    std::string strSourceRoot;   // the item's own source path
    CEntryRecords sourceRecords; // where the source is a copy on a drive that needs them
    std::int64_t nSourceTimeStepNs = 1;
    CEntryRecords copyRecords;   // where the copy's drive cannot show which of its names are one file
    std::unique_ptr<CEntryRecords> pRecordsOut; // what the copy's drive cannot hold, to be kept beside it
    bool bParentHasDefaultAcl = false;
    // Every entry a copy writes is written under a temporary name beside its place and renamed into place
    // when it is whole. Such a name never holds an old version of anything a person had: an entry a run
    // replaces or removes and keeps goes straight to where it is kept, never under a name of ours.
    CRunTempNames tempNames{kMirrorTempPrefix};
    CFd destinationParent;
    std::atomic<bool> bStopped{false}; // the walk lost its way back up and ended early
    // Walkers and copiers, on the threads of one pool (which goes after its groups, so it ends first).
    CTaskPool::CGroup walks;
    CTaskPool::CGroup copies;
    std::unique_ptr<CTaskPool> pPool;
};
