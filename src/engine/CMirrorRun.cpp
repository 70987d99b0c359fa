/*
 * Holds the state one mirror's walk and writer share. The constructor takes each side's system
 * calls from the options, or the local ones when none are given, and notes whether the run has
 * root's rights. A source path becomes a key below the item's root. Records use that key to amend
 * a stat or to file what the copy holds.
 */
#include "engine/CMirrorRun.h"

#include <unistd.h>
#include <utility>

#include "engine/ExtendedAttributes.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

CMirrorRun::CMirrorRun(CCopyMonitor& monitor, CMirrorOptions runOptions)
    : options(std::move(runOptions)),
      sourceCalls(options.pSourceCalls != nullptr ? *options.pSourceCalls : SystemCalls()),
      destinationCalls(options.pDestinationCalls != nullptr ? *options.pDestinationCalls : SystemCalls()),
      ledger(monitor, options.pChanges), bAsRoot(::geteuid() == 0)
{
}

std::string CMirrorRun::RelativeToItem(const std::string& sourcePath) const
{
    // A path no longer than the root is taken as the root, so its key is empty.
    if (sourcePath.size() <= strSourceRoot.size())
        return {};
    // Root "/a" and path "/a/b/c" give "b/c"; a root ending in a separator skips one character
    // less.
    return sourcePath.substr(strSourceRoot.size() + (EndsWithSeparator(strSourceRoot) ? 0 : 1));
}

void CMirrorRun::ReadThroughRecords(const std::string& sourcePath, struct stat* st) const
{
    if (!sourceRecords.empty())
        sourceRecords.Apply(RelativeToItem(sourcePath), st, nullptr, nSourceTimeStepNs);
}

void CMirrorRun::ReadCopyIdentity(const std::string& sourcePath, struct stat* st) const
{
    if (!copyRecords.empty())
        copyRecords.ApplyIdentity(RelativeToItem(sourcePath), st, drive.nTimeStepNs);
}

void CMirrorRun::Record(const std::string& sourcePath, const struct stat& original, const std::string& linkTarget)
{
    if (pRecordsOut)
        pRecordsOut->Add(RelativeToItem(sourcePath), original, linkTarget);
}

bool CMirrorRun::OpenCopyFolder(const CPlace& copy, const std::string& name, CFd* folder, struct stat* folderStat)
{
    folder->Reset(OpenFolderAt(copy.nDirFd, name, destinationCalls), destinationCalls);
    if (folder->IsOpen() && destinationCalls.Fstat(folder->Get(), folderStat) == 0)
        return true;
    // The errno of the open or of the fstat is reported against the copy's path.
    ledger.Fail(errno, copy.strPath);
    return false;
}

EAttributeSync CMirrorRun::NewEntrySync(const CWalk& walk) const
{
    // At the item's root there is no frame yet, so the parent's default ACL decides.
    if (walk.frames.empty())
        return bParentHasDefaultAcl ? EAttributeSync::Both : EAttributeSync::SourceOnly;
    const CFolderFrame& folder = walk.frames.back();
    // Looked up once per folder and cached in its frame; a copy folder not open counts as having
    // none.
    if (!folder.defaultAcl)
        folder.defaultAcl = folder.bCopyOpen && HasDefaultAcl(walk.destinationFolders.Top().folder.Get(), destinationCalls);
    return *folder.defaultAcl ? EAttributeSync::Both : EAttributeSync::SourceOnly;
}

EChange ChangeFor(const struct stat* destinationStat, mode_t sourceMode)
{
    if (destinationStat == nullptr)
        return EChange::Created;
    // A file where a file stood is Replaced; a file where a folder stood is KindChanged.
    return (destinationStat->st_mode & S_IFMT) == (sourceMode & S_IFMT) ? EChange::Replaced : EChange::KindChanged;
}

bool CWalk::LeadsBack(const struct stat& st) const
{
    // An entry that is a folder on the walk's open stack, or one recorded above it, by device and
    // inode.
    return sourceFolders.Holds(st) || above.count({st.st_dev, st.st_ino}) != 0;
}
