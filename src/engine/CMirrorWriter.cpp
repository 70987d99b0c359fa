#include "engine/CMirrorWriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "engine/CFolderChange.h"
#include "engine/EntryMetadata.h"
#include "engine/FileContentCopy.h"
#include "engine/RemoveTree.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/CSystemCalls.h"

namespace {

// Returned instead of an errno for a failure that was reported where it happened.
constexpr int kReported = -1;

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the open file changed since it was as before: it was written to while it was copied.
bool ChangedSince(CSystemCalls& calls, int fd, const struct stat& before)
{
    struct stat after = {};
    return calls.Fstat(fd, &after) != 0 || after.st_size != before.st_size || !SameTime(after.st_mtim, before.st_mtim) ||
           !SameTime(after.st_ctim, before.st_ctim);
}

// Only a full or read-only destination is surely not the source's fault.
bool IsTheDrivesFault(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// A batch of the files of one folder, copied on a thread of the pool. It has descriptors of its own: the
// walk may close its folders' before the copies are done.
struct CBatch
{
    CFd source;
    CFd destination;
    std::string strSourcePath;
    std::string strDestinationPath;
    EAttributeSync newEntrySync;
    std::vector<CFileJob> jobs;
    std::shared_ptr<CFolderWork> pWork;
};

} // namespace

void CMirrorWriter::KeepEntry(const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                              const struct stat& now)
{
    if (!NoteAttributes(copy.strPath, now, sourceStat))
        return;
    ApplyMetadata(CEntryRef::Named(source.nDirFd, source.strName, m_run.sourceCalls), sourceStat,
                  CEntryRef::Named(copy.nDirFd, copy.strName, m_run.destinationCalls), now, EAttributeSync::Both,
                  copy.strPath);
}

void CMirrorWriter::PutFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                            const struct stat* copyStat)
{
    const bool copyIsFolder = copyStat != nullptr && S_ISDIR(copyStat->st_mode);
    if (copyIsFolder || walk.frames.empty()) {
        CopyFileInPlace(source, sourceStat, copy, copyStat, walk.strRelative, m_run.NewEntrySync(walk));
        return;
    }
    // Copied with the other files of its folder, a few hundred at a time: the copiers start early, and a
    // folder of a million new files never has them all waiting in memory.
    constexpr std::size_t kFilesPerBatch = 256;
    walk.batch.push_back({copy.strName, sourceStat, ChangeFor(copyStat, sourceStat.st_mode)});
    if (walk.batch.size() == kFilesPerBatch)
        SendFiles(walk);
}

std::optional<CLinkedCopy> CMirrorWriter::PutLinkedFile(const CPlace& source, const struct stat& sourceStat,
                                                        const CPlace& copy, const struct stat* copyStat,
                                                        const std::string& folderRelative)
{
    // The folder has its own attributes by now: what the new file inherited from its default ACL is
    // looked at too.
    return CopyFileInPlace(source, sourceStat, copy, copyStat, folderRelative, EAttributeSync::Both);
}

void CMirrorWriter::PutSpecial(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                               const struct stat* copyStat, const std::string& target)
{
    const std::string tempName = m_run.tempNames.Next();
    int made = 0;
    if (S_ISLNK(sourceStat.st_mode) && !m_run.drive.bKeepsSymlinks)
        made = MakeLinkStandIn(copy.nDirFd, tempName, target);
    else if (S_ISLNK(sourceStat.st_mode))
        made = m_run.destinationCalls.SymlinkAt(target.c_str(), copy.nDirFd, tempName.c_str()) == 0 ? 0 : errno;
    else
        made = m_run.destinationCalls.MknodAt(copy.nDirFd, tempName.c_str(), sourceStat.st_mode, sourceStat.st_rdev) == 0 ? 0 : errno;
    if (made != 0)
        return m_run.ledger.Fail(made, copy.strPath);
    m_run.Record(source.strPath, sourceStat, target);
    struct stat madeStat = {};
    if (m_run.destinationCalls.FstatAt(copy.nDirFd, tempName.c_str(), &madeStat, AT_SYMLINK_NOFOLLOW) == 0)
        ApplyMetadata(CEntryRef::Named(source.nDirFd, source.strName, m_run.sourceCalls), sourceStat,
                      CEntryRef::Named(copy.nDirFd, tempName, m_run.destinationCalls), madeStat,
                      m_run.NewEntrySync(walk), copy.strPath);
    const bool copyIsFolder = copyStat != nullptr && S_ISDIR(copyStat->st_mode);
    const EChange change = ChangeFor(copyStat, sourceStat.st_mode);
    if (PutInPlace(copy, tempName, copyIsFolder ? &walk.strRelative : nullptr, change) && !copyIsFolder)
        m_run.ledger.Report(change, copy.strPath);
}

bool CMirrorWriter::OpenFolder(const CPlace& copy, bool isNew, bool exists, const std::string& realName, CFd* folder,
                               struct stat* folderStat)
{
    if (isNew && !exists && !NoteCreated(copy.strPath))
        return false;
    if (isNew && m_run.destinationCalls.MkdirAt(copy.nDirFd, realName.c_str(), 0700) != 0) {
        m_run.ledger.Fail(errno, copy.strPath);
        return false;
    }
    if (!m_run.OpenCopyFolder(copy, realName, folder, folderStat))
        return false;
    if (isNew && !exists)
        m_run.ledger.Report(EChange::Created, copy.strPath);
    // A folder of the copy that its owner may read but not write (the source's is read-only) is opened up
    // for the time the walk is in it; it gets the source's mode back when the walk leaves it.
    constexpr mode_t kOwnerWrites = S_IWUSR | S_IXUSR;
    if (!m_run.bAsRoot && (folderStat->st_mode & kOwnerWrites) != kOwnerWrites && folderStat->st_uid == ::geteuid())
        m_run.destinationCalls.Fchmod(folder->Get(), (folderStat->st_mode & 07777) | kOwnerWrites);
    return true;
}

void CMirrorWriter::RemoveStale(const CWalk& walk, int, const std::string& name)
{
    AddPending({walk.strRelative, name, std::string(), JoinPath(walk.strDestinationPath, name)});
}

void CMirrorWriter::DropLeftover(int folderFd, const std::string& name)
{
    RemoveTreeAt(m_run.destinationCalls, folderFd, name);
}

void CMirrorWriter::Finish(const std::string& destination)
{
    FinishChanges();
    if (m_run.pRecordsOut)
        SaveRecords(destination);
}

bool CMirrorWriter::LinkName(const std::string& folderRelative, const CLinkedCopy& copy, const CPlace& destination,
                             const struct stat* destinationStat)
{
    const bool destinationIsFolder = destinationStat != nullptr && S_ISDIR(destinationStat->st_mode);
    const EChange change = ChangeFor(destinationStat, S_IFREG);
    // The copy is reached one folder at a time, never through a link, and must still be the file this run
    // made: a folder of the copy swapped for a link, or a file swapped in, never brings anything from
    // outside into the copy. Otherwise (too many links, too) the file is copied on its own.
    CSystemCalls& calls = m_run.destinationCalls;
    const CFd holder(OpenFolderBelow(m_run.destinationParent.Get(), copy.strFolder, calls), calls);
    struct stat found = {};
    if (!holder.IsOpen() || calls.FstatAt(holder.Get(), copy.strName.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsSameEntry(found, copy.identity))
        return false;
    const std::string temp = m_run.tempNames.Next();
    if (m_run.destinationCalls.LinkAt(holder.Get(), copy.strName.c_str(), destination.nDirFd, temp.c_str(), 0) != 0)
        return false;
    if (calls.FstatAt(destination.nDirFd, temp.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsSameEntry(found, copy.identity)) {
        m_run.destinationCalls.UnlinkAt(destination.nDirFd, temp.c_str(), 0);
        return false;
    }
    if (PutInPlace(destination, temp, destinationIsFolder ? &folderRelative : nullptr, change) && !destinationIsFolder)
        m_run.ledger.Report(change, destination.strPath);
    return true;
}

void CMirrorWriter::SendFiles(CWalk& walk)
{
    if (walk.batch.empty())
        return;
    auto batch = std::make_shared<CBatch>();
    batch->source.Reset(m_run.sourceCalls.Dup(walk.sourceFolders.Top().folder.Get()), m_run.sourceCalls);
    batch->destination.Reset(m_run.destinationCalls.Dup(walk.destinationFolders.Top().folder.Get()),
                             m_run.destinationCalls);
    batch->strSourcePath = walk.strSourcePath;
    batch->strDestinationPath = walk.strDestinationPath;
    batch->newEntrySync = m_run.NewEntrySync(walk);
    batch->jobs.swap(walk.batch);
    batch->pWork = walk.frames.back().pWork;
    ++batch->pWork->nOpen;
    m_run.pPool->Submit(m_run.copies, [this, batch] {
        for (const CFileJob& job : batch->jobs) {
            if (m_run.ledger.Cancelled())
                break;
            const CPlace source{batch->source.Get(), job.strName, JoinPath(batch->strSourcePath, job.strName)};
            const CPlace destination{batch->destination.Get(), job.strName,
                                     JoinPath(batch->strDestinationPath, job.strName)};
            std::string temp;
            if (CopyFile(source, job.sourceStat, destination, job.change == EChange::Created, &temp,
                         batch->newEntrySync) &&
                PutInPlace(destination, temp, nullptr, job.change)) {
                m_run.ledger.CountPlaced(job.change);
                m_run.Record(source.strPath, job.sourceStat);
                m_run.ledger.Report(job.change, destination.strPath);
            }
        }
        if (--batch->pWork->nOpen == 0)
            batch->pWork->finish();
    });
    // A few folders at a time, so that descriptors and memory stay bounded however large the tree. Each
    // folder's files are copied one after another; on another machine each waits on the network, so there
    // as many folders as there are threads to copy them.
    m_run.pPool->WaitFor(m_run.copies, m_run.options.bFarSide ? m_run.pPool->Threads() : 2);
}

std::optional<CLinkedCopy>
CMirrorWriter::CopyFileInPlace(const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                             const struct stat* destinationStat, const std::string& folderRelative,
                             EAttributeSync newEntrySync)
{
    const bool destinationIsFolder = destinationStat != nullptr && S_ISDIR(destinationStat->st_mode);
    const EChange change = ChangeFor(destinationStat, sourceStat.st_mode);
    std::string temp;
    if (!CopyFile(source, sourceStat, destination, change == EChange::Created, &temp, newEntrySync) ||
        !PutInPlace(destination, temp, destinationIsFolder ? &folderRelative : nullptr, change))
        return std::nullopt;
    m_run.ledger.CountPlaced(change);
    m_run.Record(source.strPath, sourceStat);
    if (!destinationIsFolder)
        m_run.ledger.Report(change, destination.strPath);
    // A file that replaces a folder keeps its temporary name until the end of the item.
    CLinkedCopy placed{folderRelative, destinationIsFolder ? temp : destination.strName, {}};
    if (m_run.destinationCalls.FstatAt(destination.nDirFd, placed.strName.c_str(), &placed.identity,
                                       AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return placed;
}




void CMirrorWriter::CompleteFolder(CWalk& walk, const CFolderFrame& frame)
{
    const CFolderStack::CLevel& sourceFolder = walk.sourceFolders.Top();
    m_run.Record(walk.strSourcePath, sourceFolder.st);
    const int destinationFd = walk.destinationFolders.Top().folder.Get();
    // The folder gets its own mode and times once nothing more is written into it.
    if (frame.pWork->nOpen == 1) {
        FinishFolder(sourceFolder.folder.Get(), sourceFolder.st, destinationFd, frame.bNew, frame.found,
                     frame.defaultAcl.value_or(false), walk.strDestinationPath);
    } else {
        const auto sourceDup =
            std::make_shared<CFd>(m_run.sourceCalls.Dup(sourceFolder.folder.Get()), m_run.sourceCalls);
        const auto destinationDup =
            std::make_shared<CFd>(m_run.destinationCalls.Dup(destinationFd), m_run.destinationCalls);
        frame.pWork->finish = [this, sourceDup, destinationDup, sourceStat = sourceFolder.st, isNew = frame.bNew,
                               found = frame.found, inheritsAcl = frame.defaultAcl.value_or(false),
                               path = walk.strDestinationPath] {
            FinishFolder(sourceDup->Get(), sourceStat, destinationDup->Get(), isNew, found, inheritsAcl, path);
        };
        if (--frame.pWork->nOpen == 0)
            frame.pWork->finish();
    }
    if (!frame.strStandsInFor.empty()) {
        AddPending({walk.strRelative.substr(0, frame.nParentRelativeLength), frame.strStandsInFor,
                    std::string(LastPathComponent(walk.strRelative)), walk.strDestinationPath});
    }
}

void CMirrorWriter::FinishFolder(int sourceFd, const struct stat& sourceStat, int destinationFd, bool isNew,
                               const struct stat& found, bool inheritsAcl, const std::string& path)
{
    struct stat now = {};
    if ((isNew || (!m_run.bStopped && !m_run.ledger.CancelSeen())) &&
        m_run.destinationCalls.Fstat(destinationFd, &now) == 0) {
        if (!isNew && !NoteAttributes(path, found, sourceStat)) {
            m_run.destinationCalls.Fchmod(destinationFd, found.st_mode & 07777);
            return;
        }
        // A folder of an old copy may have attributes its source has not.
        const EAttributeSync sync = isNew && !inheritsAcl ? EAttributeSync::SourceOnly : EAttributeSync::Both;
        ApplyMetadata(CEntryRef::Open(sourceFd, m_run.sourceCalls), sourceStat,
                      CEntryRef::Open(destinationFd, m_run.destinationCalls), now, sync, path);
    } else if (!isNew) {
        m_run.destinationCalls.Fchmod(destinationFd, found.st_mode & 07777); // a walk that stopped leaves the old folder as it was
    }
}

bool CMirrorWriter::CopyFile(const CPlace& source, const struct stat& listed, const CPlace& destination, bool newName,
                           std::string* tempName, EAttributeSync newEntrySync)
{
    // A file that changed while it was copied is copied once more; the copy must match one version of it.
    struct stat expected = listed;
    for (int attempt = 1;; ++attempt) {
        const EVersionCopy outcome = CopyOneVersion(source, expected, destination, newName, tempName, newEntrySync);
        if (outcome == EVersionCopy::NoRoom) {
            --attempt; // room was made: the same version is tried again
            continue;
        }
        if (outcome != EVersionCopy::Changed)
            return outcome == EVersionCopy::Copied;
        if (attempt == 2) {
            m_run.ledger.Fail(EAGAIN, source.strPath, EOperationProblem::ChangedWhileCopied);
            return false;
        }
        if (m_run.sourceCalls.FstatAt(source.nDirFd, source.strName.c_str(), &expected, AT_SYMLINK_NOFOLLOW) != 0) {
            m_run.ledger.Fail(errno, source.strPath);
            return false;
        }
        m_run.ReadThroughRecords(source.strPath, &expected);
        if (!S_ISREG(expected.st_mode)) {
            m_run.ledger.Fail(EINVAL, source.strPath, EOperationProblem::NotAFile);
            return false;
        }
    }
}

CMirrorWriter::EVersionCopy CMirrorWriter::CopyOneVersion(const CPlace& source, const struct stat& expected,
                                                      const CPlace& destination, bool newName,
                                                      std::string* tempName, EAttributeSync newEntrySync)
{
    // Never through a link, and never waiting on a FIFO or a device that was swapped in: it is not read.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const CFd from(OpenLeavingAccessTime(source.nDirFd, source.strName.c_str(), kFlags, m_run.sourceCalls),
                   m_run.sourceCalls);
    struct stat before = {};
    if (!from.IsOpen() || m_run.sourceCalls.Fstat(from.Get(), &before) != 0) {
        if (errno == ELOOP)
            m_run.ledger.Fail(errno, source.strPath, EOperationProblem::NotAFile);
        else
            m_run.ledger.Fail(errno, source.strPath);
        return EVersionCopy::Failed;
    }
    if (!S_ISREG(before.st_mode)) {
        m_run.ledger.Fail(EINVAL, source.strPath, EOperationProblem::NotAFile);
        return EVersionCopy::Failed;
    }
    // The entry as its records say, where the source is a copy that has them: its identity is then the
    // original's, as the walk saw it.
    struct stat original = before;
    m_run.ReadThroughRecords(source.strPath, &original);
    if (!IsSameEntry(original, expected))
        return EVersionCopy::Changed;
    // Never readable by more than either the drive or the records allow, while it is written.
    CFd to = OpenForCopy(destination, before.st_mode & expected.st_mode & 0777, newName, tempName);
    if (!to.IsOpen()) {
        m_run.ledger.Fail(errno, destination.strPath);
        return EVersionCopy::Failed;
    }
    m_run.ledger.CountBytesRead(source.strPath, 0);
    const bool sparse = static_cast<std::uint64_t>(before.st_blocks) * 512 < static_cast<std::uint64_t>(before.st_size);
    std::uint64_t copied = 0;
    int error = CopyFileContent(m_run.sourceCalls, m_run.destinationCalls, from.Get(), to.Get(), static_cast<std::uint64_t>(before.st_size), sparse,
                                [this, &copied, &source](std::uint64_t bytes) {
                                    copied += bytes;
                                    return m_run.ledger.CountBytesRead(source.strPath, static_cast<std::int64_t>(bytes));
                                });
    const bool changed = error == 0 && ChangedSince(m_run.sourceCalls, from.Get(), before);
    bool copysFault = false;
    if (error == 0 && !changed) {
        struct stat now = {};
        if (m_run.destinationCalls.Fstat(to.Get(), &now) == 0)
            ApplyMetadata(CEntryRef::Open(from.Get(), m_run.sourceCalls), original,
                          CEntryRef::Open(to.Get(), m_run.destinationCalls), now, newEntrySync, destination.strPath);
        error = CloseCopy(to, destination, tempName);
        // Only the copy is written to here: a write that failed on another machine is answered here.
        copysFault = error != 0;
    }
    if (error != 0 || changed) {
        to.Reset();
        if (!tempName->empty())
            m_run.destinationCalls.UnlinkAt(destination.nDirFd, tempName->c_str(), 0);
        m_run.ledger.CountBytesRead(source.strPath, -static_cast<std::int64_t>(copied));
        return changed ? EVersionCopy::Changed : CopyFailed(error, copysFault, source, destination);
    }
    m_run.ledger.CountBytesWritten(copied);
    m_run.ledger.FileDone(source.strPath);
    return EVersionCopy::Copied;
}

CFd CMirrorWriter::OpenForCopy(const CPlace& destination, mode_t mode, bool newName, std::string* tempName)
{
    CFd file;
    tempName->clear();
    if (newName && OpenUnnamed(destination, mode, &file))
        return file;
    do {
        *tempName = m_run.tempNames.Next();
        file.Reset(m_run.destinationCalls.OpenAt(destination.nDirFd, tempName->c_str(),
                                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode),
                   m_run.destinationCalls);
    } while (!file.IsOpen() && errno == EEXIST);
    return file;
}

int CMirrorWriter::CloseCopy(CFd& file, const CPlace& destination, std::string* tempName)
{
    CSystemCalls& calls = m_run.destinationCalls;
    if (!tempName->empty())
        return m_run.options.bFlushEachFile ? file.FlushAndClose(calls) : file.Close(calls);
    // A file without a name is named before it is closed: closed, it would be gone.
    if (m_run.options.bFlushEachFile && calls.Fsync(file.Get()) != 0)
        return errno;
    if (!NoteCreated(destination.strPath))
        return ECANCELED; // reported
    if (const int error = NameUnnamed(file, destination, tempName); error != 0)
        return error;
    return file.Close(calls);
}

bool CMirrorWriter::OpenUnnamed(const CPlace& destination, mode_t mode, CFd* file)
{
    // A new file takes its name whole in one step, without a temporary name to rename: half the changes to
    // a folder that may hold a million entries. Drives through FUSE and other machines make none.
    if (m_bNoUnnamedFiles || m_run.drive.kind != EDriveKind::Posix)
        return false;
    file->Reset(m_run.destinationCalls.OpenUnnamedAt(destination.nDirFd, mode), m_run.destinationCalls);
    if (file->IsOpen())
        return true;
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        m_bNoUnnamedFiles = true;
    return false; // any other failure is met again, and reported, the usual way
}

int CMirrorWriter::NameUnnamed(const CFd& file, const CPlace& destination, std::string* tempName)
{
    CSystemCalls& calls = m_run.destinationCalls;
    if (calls.GiveNameAt(file.Get(), destination.nDirFd, destination.strName.c_str()) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    // Something was put there since the walk looked: the file waits under a temporary name, as any other,
    // for what stands there to be dealt with.
    do {
        *tempName = m_run.tempNames.Next();
        if (calls.GiveNameAt(file.Get(), destination.nDirFd, tempName->c_str()) == 0)
            return 0;
    } while (errno == EEXIST);
    const int error = errno;
    tempName->clear();
    return error;
}

int CMirrorWriter::MakeLinkStandIn(int dirFd, const std::string& tempName, const std::string& target)
{
    CFd standIn(m_run.destinationCalls.OpenAt(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644),
                m_run.destinationCalls);
    if (!standIn.IsOpen())
        return errno;
    if (const int error = WriteAll(m_run.destinationCalls, standIn.Get(), target); error != 0) {
        standIn.Reset();
        m_run.destinationCalls.UnlinkAt(dirFd, tempName.c_str(), 0);
        return error;
    }
    return standIn.Close(m_run.destinationCalls);
}

void CMirrorWriter::SaveRecords(const std::string& destination)
{
    // A run that did not get through keeps the records of what it did not reach: their entries are still
    // the old copy's.
    if (!m_run.ledger.Succeeded())
        m_run.pRecordsOut->KeepUnrecorded(CEntryRecords::Load(m_run.destinationCalls, destination));
    if (const int error = m_run.pRecordsOut->Save(m_run.destinationCalls, destination); error != 0)
        m_run.ledger.Fail(error, CEntryRecords::FileOf(destination));
}

CMirrorWriter::EVersionCopy CMirrorWriter::CopyFailed(int error, bool copysFault, const CPlace& source,
                                                      const CPlace& destination)
{
    if ((error == ENOSPC || error == EDQUOT) && MadeRoom())
        return EVersionCopy::NoRoom;
    if (error != ECANCELED) // a cancel is already reported
        m_run.ledger.Fail(error, copysFault || IsTheDrivesFault(error) ? destination.strPath : source.strPath);
    return EVersionCopy::Failed;
}

bool CMirrorWriter::MadeRoom()
{
    return m_run.options.makeRoom && m_run.options.makeRoom();
}

bool CMirrorWriter::NoteCreated(const std::string& path)
{
    if (!m_run.options.noteCreated)
        return true;
    if (const int error = m_run.options.noteCreated(path); error != 0) {
        m_run.ledger.Fail(error, path);
        return false;
    }
    return true;
}

bool CMirrorWriter::NoteAttributes(const std::string& path, const struct stat& before, const struct stat& sourceStat)
{
    if (!m_run.options.noteAttributes)
        return true;
    const CAttributeDifferences differ = AttributesThatDiffer(before, sourceStat, m_run.bAsRoot, m_run.metadataKept);
    if (!differ.bOwner && !differ.bMode && !differ.bTime)
        return true;
    if (const int error = m_run.options.noteAttributes(path, before); error != 0) {
        m_run.ledger.Fail(error, path);
        return false;
    }
    return true;
}

bool CMirrorWriter::PutInPlace(const CPlace& destination, const std::string& tempName, const std::string* folderRelative,
                               EChange change)
{
    if (tempName.empty())
        return true;
    // A folder that gives way to something else is a removal: it waits for the end of the item.
    if (folderRelative != nullptr) {
        AddPending({*folderRelative, destination.strName, tempName, destination.strPath});
        return true;
    }
    // Some drives (FAT through FUSE) stamp a renamed entry with the time of day: it gets its own back.
    struct stat beforeRename = {};
    const bool mayLoseTimes =
        m_run.drive.kind != EDriveKind::Posix &&
        m_run.destinationCalls.FstatAt(destination.nDirFd, tempName.c_str(), &beforeRename, AT_SYMLINK_NOFOLLOW) == 0;
    // What stands there goes aside first, when it is to be kept; otherwise the rename replaces it.
    int error = 0;
    if (change == EChange::Created && !NoteCreated(destination.strPath))
        error = kReported;
    else if (m_run.options.setAside)
        error = SwapIntoPlace(destination.nDirFd, tempName, destination.strName, destination.strPath);
    else if (m_run.destinationCalls.RenameAt(destination.nDirFd, tempName.c_str(), destination.nDirFd, destination.strName.c_str(), 0) !=
             0)
        error = errno;
    if (error == 0) {
        struct stat placed = {};
        CSystemCalls& calls = m_run.destinationCalls;
        if (mayLoseTimes &&
            calls.FstatAt(destination.nDirFd, destination.strName.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 &&
            !SameTime(placed.st_mtim, beforeRename.st_mtim)) {
            const timespec times[2] = {beforeRename.st_atim, beforeRename.st_mtim};
            calls.UtimensAt(destination.nDirFd, destination.strName.c_str(), times);
        }
        return true;
    }
    m_run.destinationCalls.UnlinkAt(destination.nDirFd, tempName.c_str(), 0);
    if (error != kReported)
        m_run.ledger.Fail(error, destination.strPath);
    return false;
}

int CMirrorWriter::SwapIntoPlace(int dirFd, const std::string& tempName, const std::string& name, const std::string& path)
{
    if (m_run.options.setAside)
        return ReplaceKeepingOld(dirFd, tempName, name, path);
    // Puts tempName in the place of name, whatever stands there (a folder with all it holds, too), then
    // removes what stood there. On failure both entries are as they were.
    if (m_run.destinationCalls.RenameAt(dirFd, tempName.c_str(), dirFd, name.c_str(), RENAME_EXCHANGE) == 0)
        return RemoveTreeAt(m_run.destinationCalls, dirFd, tempName); // the old entry now has the temporary name
    if (errno == ENOENT)
        return m_run.destinationCalls.RenameAt(dirFd, tempName.c_str(), dirFd, name.c_str(), 0) == 0 ? 0 : errno;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot swap two entries: move the old one aside first.
    const std::string aside = m_run.tempNames.Next();
    if (m_run.destinationCalls.RenameAt(dirFd, name.c_str(), dirFd, aside.c_str(), 0) != 0)
        return errno;
    if (m_run.destinationCalls.RenameAt(dirFd, tempName.c_str(), dirFd, name.c_str(), 0) != 0) {
        const int error = errno;
        m_run.destinationCalls.RenameAt(dirFd, aside.c_str(), dirFd, name.c_str(), 0);
        return error;
    }
    return RemoveTreeAt(m_run.destinationCalls, dirFd, aside);
}

int CMirrorWriter::ReplaceKeepingOld(int dirFd, const std::string& tempName, const std::string& name,
                                   const std::string& path)
{
    // The old entry is never under a name of ours: it goes where it is kept (with all that finds it
    // there again) before the new one takes its place. A kill in between leaves the place empty for the
    // next run to fill, and nothing lost. Whatever someone puts there meanwhile is theirs: the new entry
    // never takes its place.
    const auto placeNew = [&] { return RenameNoReplaceAt(m_run.destinationCalls, dirFd, tempName.c_str(), dirFd, name.c_str()); };
    const int placed = placeNew();
    if (placed != EEXIST)
        return placed; // in place where nothing stood, or failed with the old entry untouched
    if (const int error = m_run.options.setAside(dirFd, name, path); error != 0 && error != ENOENT) {
        m_run.ledger.Fail(error, path, EOperationProblem::NotSetAside);
        return kReported;
    }
    return placeNew();
}

int CMirrorWriter::Discard(int dirFd, const std::string& name, const std::string& path)
{
    if (!m_run.options.setAside)
        return RemoveTreeAt(m_run.destinationCalls, dirFd, name);
    const int error = m_run.options.setAside(dirFd, name, path);
    if (error == 0)
        return 0;
    m_run.ledger.Fail(error, path, EOperationProblem::NotSetAside);
    return kReported;
}

void CMirrorWriter::ApplyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy,
                                const struct stat& now, EAttributeSync attributes, const std::string& path)
{
    if (const int error = CopyMetadata(source, sourceStat, copy, now, m_run.bAsRoot, attributes, m_run.metadataKept);
        error != 0)
        m_run.ledger.Fail(error, path);
}

void CMirrorWriter::AddPending(CPendingChange change)
{
    const CMutexLock lock(m_pendingMutex);
    m_pending.push_back(std::move(change));
}

void CMirrorWriter::ApplyPending(const CFolderChange& folder, const CPendingChange& change)
{
    const bool isRemoval = change.strTempName.empty();
    int error = folder.Error();
    if (error == 0)
        error = isRemoval ? Discard(folder.Fd(), change.strName, change.strPath)
                          : SwapIntoPlace(folder.Fd(), change.strTempName, change.strName, change.strPath);
    if (error != 0) {
        if (!isRemoval && folder.Error() == 0)
            RemoveTreeAt(m_run.destinationCalls, folder.Fd(), change.strTempName);
        if (error != kReported)
            m_run.ledger.Fail(error, change.strPath);
        return;
    }
    if (isRemoval)
        m_run.ledger.CountRemoved();
    m_run.ledger.Report(isRemoval ? EChange::Removed : EChange::KindChanged, change.strPath);
}

void CMirrorWriter::FinishChanges()
{
    const CMutexLock lock(m_pendingMutex); // the walkers are done; the lock only says what it guards
    // Replacements first, so that nothing is removed before everything could be put in place.
    std::stable_partition(m_pending.begin(), m_pending.end(),
                          [](const CPendingChange& change) { return !change.strTempName.empty(); });
    for (const CPendingChange& change : m_pending) {
        const bool isRemoval = change.strTempName.empty();
        const bool succeeded = m_run.ledger.Succeeded(); // so far: a replacement that failed stops the removals
        if (!succeeded && isRemoval)
            return;
        const CFolderChange folder(m_run.destinationCalls, m_run.destinationParent.Get(), change.strFolder);
        if (succeeded) {
            ApplyPending(folder, change);
        } else if (folder.Error() == 0) {
            // The item is not complete: the replacement is dropped, and what it was to replace kept.
            RemoveTreeAt(m_run.destinationCalls, folder.Fd(), change.strTempName);
        }
    }
}


