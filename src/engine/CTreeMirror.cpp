#include "engine/CTreeMirror.h"

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "engine/EntryMetadata.h"
#include "engine/FileContentCopy.h"
#include "engine/RemoveTree.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/SystemCalls.h"

namespace {

constexpr unsigned kNewFolderMode = 0777;
// Returned instead of an errno for a failure that was reported where it happened.
constexpr int kReported = -1;

// The folder a path lies in, and its own name there ("/" is "." in "/").
std::pair<std::string, std::string> SplitPath(std::string path)
{
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    if (path == "/")
        return {"/", "."};
    return {ParentFolder(path), std::string(LastPathComponent(path))};
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The folder at path or, where it is not there yet, the nearest one above it: where a plan's copy would go.
CFd OpenNearestFolder(std::string path)
{
    CFd folder(OpenFolder(path));
    while (!folder.IsOpen() && errno == ENOENT && path != "/" && !path.empty()) {
        path = ParentFolder(path);
        folder.Reset(OpenFolder(path));
    }
    return folder;
}

// "the 4 GiB a FAT drive": the limit a file too large for the drive met.
std::string LargestFileText(const CDriveTraits& drive)
{
    const char* kind = drive.kind == EDriveKind::Fat     ? "FAT"
                       : drive.kind == EDriveKind::Exfat ? "exFAT"
                       : drive.kind == EDriveKind::Ntfs  ? "NTFS"
                                                         : nullptr;
    if (kind == nullptr)
        return "the " + std::to_string(drive.nLargestFile) + " bytes its drive";
    return "the " + std::to_string((drive.nLargestFile + 1) >> 30) + " GiB a " + kind + " drive";
}

EOperationProblem ProblemOf(ENameMisfit misfit)
{
    switch (misfit) {
    case ENameMisfit::CaseTwin:
        return EOperationProblem::NameCaseTwin;
    case ENameMisfit::WindowsCharacter:
        return EOperationProblem::NameWindowsCharacter;
    case ENameMisfit::TrailingDotOrSpace:
        return EOperationProblem::NameTrailingDotOrSpace;
    case ENameMisfit::ReservedName:
        return EOperationProblem::NameReserved;
    case ENameMisfit::TooLong:
    case ENameMisfit::Fits:
        break;
    }
    return EOperationProblem::NameTooLong;
}

// A folder of the copy opened for a late change (a removal, a swap): made writable for its owner for
// the time it takes, and given back its mode and times afterwards, since they are the source's.
class CFolderChange
{
public:
    CFolderChange(int baseFd, const std::string& relative) : m_folder(OpenFolderBelow(baseFd, relative))
    {
        if (!m_folder.IsOpen() || ::fstat(m_folder.Get(), &m_before) != 0) {
            m_nError = errno;
            m_folder.Reset();
            return;
        }
        m_bOpenedUp = ::geteuid() != 0 && (m_before.st_mode & S_IWUSR) == 0 &&
                      ::fchmod(m_folder.Get(), (m_before.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
    }
    ~CFolderChange()
    {
        if (!m_folder.IsOpen())
            return;
        if (m_bOpenedUp)
            ::fchmod(m_folder.Get(), m_before.st_mode & 07777);
        const timespec times[2] = {m_before.st_atim, m_before.st_mtim};
        ::futimens(m_folder.Get(), times);
    }
    CFolderChange(const CFolderChange&) = delete;
    CFolderChange& operator=(const CFolderChange&) = delete;

    int Fd() const { return m_folder.Get(); }
    int Error() const { return m_nError; }

private:
    CFd m_folder;
    struct stat m_before = {};
    bool m_bOpenedUp = false;
    int m_nError = 0;
};

// What putting an entry of sourceMode's kind in place changes, given what stands there now.
EChange ChangeFor(const struct stat* destinationStat, mode_t sourceMode)
{
    if (destinationStat == nullptr)
        return EChange::Created;
    return (destinationStat->st_mode & S_IFMT) == (sourceMode & S_IFMT) ? EChange::Replaced : EChange::KindChanged;
}

} // namespace

// The folders that the names of files with several are in, each side's last one kept open for the next
// name (a folder's names come one after another). In a run the copy's folder is opened as a late change:
// it gets its mode and times back when the next one is opened, or at the end.
class CTreeMirror::CLinkFolders
{
public:
    CLinkFolders(int sourceBase, int destinationBase, bool change)
        : m_nSourceBase(sourceBase), m_nDestinationBase(destinationBase), m_bChange(change)
    {
    }

    // The descriptor of the folder below the base, or -1 with errno set.
    int Source(const std::string& relative)
    {
        if (!m_bSourceKnown || relative != m_strSource) {
            m_source.Reset(OpenFolderBelow(m_nSourceBase, relative));
            m_nSourceError = m_source.IsOpen() ? 0 : errno;
            m_strSource = relative;
            m_bSourceKnown = true;
        }
        errno = m_nSourceError;
        return m_source.Get();
    }
    int Destination(const std::string& relative)
    {
        if (!m_bDestinationKnown || relative != m_strDestination) {
            m_change.reset();
            m_destination.Reset();
            if (m_bChange)
                m_change.emplace(m_nDestinationBase, relative);
            else if (m_nDestinationBase >= 0) // a plan's copy whose folder is still to be made has none
                m_destination.Reset(OpenFolderBelow(m_nDestinationBase, relative));
            m_nDestinationError = m_change ? m_change->Error() : (m_destination.IsOpen() ? 0 : errno);
            m_strDestination = relative;
            m_bDestinationKnown = true;
        }
        errno = m_nDestinationError;
        return m_change ? m_change->Fd() : m_destination.Get();
    }

private:
    int m_nSourceBase;
    int m_nDestinationBase;
    bool m_bChange;
    bool m_bSourceKnown = false;
    std::string m_strSource;
    CFd m_source;
    int m_nSourceError = 0;
    bool m_bDestinationKnown = false;
    std::string m_strDestination;
    std::optional<CFolderChange> m_change;
    CFd m_destination;
    int m_nDestinationError = 0;
};

CTreeMirror::CTreeMirror(CCopyMonitor& monitor, CMirrorOptions options)
    : m_options(std::move(options)), m_ledger(monitor, m_options.pChanges), m_bAsRoot(::geteuid() == 0)
{
}

CMirrorResult CTreeMirror::Mirror(const std::string& sourcePath, const std::string& destinationPath)
{
    const auto [sourceFolder, sourceName] = SplitPath(sourcePath);
    const auto [destinationFolder, destinationName] = SplitPath(destinationPath);
    const std::string source = JoinPath(sourceFolder, sourceName);
    const std::string destination = JoinPath(destinationFolder, destinationName);
    m_sourceParent.Reset(OpenFolder(sourceFolder));
    m_strSourceParent = sourceFolder;
    const CFd& sourceDir = m_sourceParent;
    struct stat sourceStat = {};
    if (!sourceDir.IsOpen() || ::fstatat(sourceDir.Get(), sourceName.c_str(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0) {
        m_ledger.Fail(errno, source);
        return m_ledger.TakeResult();
    }
    m_strSourceRoot = source;
    // A copy on a drive that cannot hold everything is read as its records say its original was.
    m_sourceDrive = DriveTraitsOf(sourceDir.Get());
    if (!m_sourceDrive.KeepsEverything()) {
        m_sourceRecords = CEntryRecords::Load(source);
        m_nSourceTimeStepNs = m_sourceDrive.nTimeStepNs;
        ReadThroughRecords(source, &sourceStat);
    }
    if (!m_options.bPlanOnly) {
        if (const int error = CreateFolderPath(destinationFolder, kNewFolderMode); error != 0) {
            m_ledger.Fail(error, destination);
            return m_ledger.TakeResult();
        }
    }
    m_destinationParent.Reset(OpenFolder(destinationFolder));
    if (!m_destinationParent.IsOpen()) {
        // A plan's copy in a folder that is not there yet would be made whole.
        m_bParentIsNew = m_options.bPlanOnly && errno == ENOENT;
        if (!m_bParentIsNew) {
            m_ledger.Fail(errno, destination);
            return m_ledger.TakeResult();
        }
    }
    m_drive = DriveTraitsOf(m_destinationParent.IsOpen() ? m_destinationParent.Get()
                                                         : OpenNearestFolder(destinationFolder).Get());
    if (m_options.bKeepRecords && !m_options.bPlanOnly && !m_drive.KeepsEverything())
        m_pRecordsOut = std::make_unique<CEntryRecords>();
    // A time either side keeps more finely than the other is the same time.
    m_nTimeStepNs = std::max(m_drive.nTimeStepNs, m_sourceDrive.nTimeStepNs);
    // Extended attributes a source on such a drive could not hold are not its own to take away: a restore
    // from a stick leaves the originals' alone, whatever the drive answers when asked for a list.
    m_metadataKept = m_drive;
    m_metadataKept.bKeepsXattrs = m_drive.bKeepsXattrs && m_sourceDrive.bKeepsXattrs;
    m_bParentHasDefaultAcl = HasDefaultAcl(m_destinationParent.Get());
    ::fstatat(m_destinationParent.Get(), destinationName.c_str(), &m_destinationRoot, AT_SYMLINK_NOFOLLOW);
    if (!m_options.bPlanOnly) {
        int error = 0;
        std::vector<std::string> beside = ListFolderNames(m_destinationParent.Get(), &error);
        DropLeftovers(m_destinationParent.Get(), &beside);
        m_sourceForTotals = {CFd(::fcntl(sourceDir.Get(), F_DUPFD_CLOEXEC, 0)), sourceName, sourceStat,
                             m_destinationRoot};
    }
    // A plan shares no work: its walk may have no folder of the copy open to hand over.
    if (S_ISDIR(sourceStat.st_mode))
        m_pPool = std::make_unique<CTaskPool>(!m_options.bPlanOnly);
    if (m_sourceForTotals.folder.IsOpen())
        m_ledger.OfferTotals([this] { StartTotals(); });
    m_ledger.ShowProgress();
    const bool countedFromTheStart = m_ledger.TotalsStarted();

    CWalk walk(OpenLevelsPerWalk());
    walk.strSourcePath = sourceFolder;
    walk.strDestinationPath = destinationFolder;
    if (const CNameMisfit misfit = NameMisfitOf(destinationName, m_drive); misfit.why != ENameMisfit::Fits) {
        FailMisfit(source, misfit);
        return m_ledger.TakeResult();
    }
    MirrorEntry(walk, {sourceDir.Get(), sourceName, source}, sourceStat,
                {m_destinationParent.Get(), destinationName, destination});
    Walk(walk);
    if (m_pPool) {
        m_pPool->WaitFor(m_walks, 0);
        m_pPool->WaitFor(m_copies, 0);
    }
    MirrorLinkGroups();
    FinishChanges();
    if (m_totalsCounter.joinable()) {
        // A count asked for from the start is awaited. One asked for later (a progress window that came up
        // after its second) is of no more use once the copy is done, and what was done is the whole.
        m_bCopyDone = !countedFromTheStart;
        m_totalsCounter.join();
        m_ledger.EndTotals();
    }
    if (m_pRecordsOut)
        SaveRecords(destination);
    if (!m_ledger.Succeeded())
        m_tempNames.LeftOneBehind(); // a failed copy's temporary file may not have gone
    return m_ledger.TakeResult();
}

std::size_t CTreeMirror::OpenLevelsPerWalk() const
{
    constexpr std::size_t kOpenLevels = 16;
    return m_pPool ? std::max<std::size_t>(4, kOpenLevels / m_pPool->Threads()) : kOpenLevels;
}

CTreeMirror::~CTreeMirror()
{
    m_bCopyDone = true;
    if (m_totalsCounter.joinable())
        m_totalsCounter.join();
}

void CTreeMirror::StartTotals()
{
    m_totalsCounter = std::thread([this] {
        // The count only informs the progress window: it gives way to the copy on a busy processor.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        const CTotals totals = CountTree(m_sourceForTotals);
        if (!m_bCopyDone) // a count stopped before its end says nothing; the copy's own figures stand
            m_ledger.SetTotals(totals.nFiles, totals.nBytes);
    });
}

CTreeMirror::CTotals CTreeMirror::CountTree(const CTotalsSource& from)
{
    CTotals totals;
    const auto count = [&totals](const struct stat& entry) {
        if (S_ISREG(entry.st_mode)) {
            ++totals.nFiles;
            totals.nBytes += static_cast<std::uint64_t>(entry.st_size);
        }
    };
    CFolderStack folders(OpenLevelsPerWalk());
    // Goes down into a folder the mirror will go down into too.
    const auto enter = [&](int parentFd, const std::string& folderName, const struct stat& folderStat) {
        if (folders.Holds(folderStat) || IsSameEntry(folderStat, from.destinationRoot))
            return;
        CFd folder(OpenFolderAt(parentFd, folderName));
        int error = folder.IsOpen() ? 0 : errno;
        CNameList names = error == 0
                              ? ReadFolderNames(folder.Get(), static_cast<std::uint64_t>(folderStat.st_size), &error)
                              : CNameList();
        if (error == 0)
            folders.Push(std::move(folder), folderStat, std::move(names));
    };
    count(from.st);
    if (S_ISDIR(from.st.st_mode))
        enter(from.folder.Get(), from.strName, from.st);
    while (!folders.IsEmpty() && !m_ledger.CancelSeen() && !m_bCopyDone) {
        CFolderStack::CLevel& level = folders.Top();
        if (level.nNext == level.names.size()) {
            if (folders.Pop() != 0)
                break; // only an estimate for the progress window
            continue;
        }
        const std::string child(level.names[level.nNext++]);
        struct stat childStat = {};
        if (::fstatat(level.folder.Get(), child.c_str(), &childStat, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        count(childStat);
        if (S_ISDIR(childStat.st_mode))
            enter(level.folder.Get(), child, childStat);
    }
    return totals;
}

void CTreeMirror::Walk(CWalk& walk)
{
    while (!walk.frames.empty()) {
        if (m_pPool && m_pPool->WantsWork())
            ShareOutWork(walk);
        CFolderStack::CLevel& folder = walk.sourceFolders.Top();
        if (folder.nNext == folder.names.size() || m_bStopped || m_ledger.Cancelled()) {
            LeaveFolder(walk);
            continue;
        }
        const std::string name(folder.names[folder.nNext++]);
        const std::string sourcePath = JoinPath(walk.strSourcePath, name);
        struct stat st = {};
        if (::fstatat(folder.folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            m_ledger.Fail(errno, sourcePath);
            continue;
        }
        ReadThroughRecords(sourcePath, &st);
        // A plan below a folder still to be made has no folder of the copy open there.
        const int destinationFd = walk.destinationFolders.IsEmpty() ? -1 : walk.destinationFolders.Top().folder.Get();
        MirrorEntry(walk, {folder.folder.Get(), name, sourcePath}, st,
                    {destinationFd, name, JoinPath(walk.strDestinationPath, name)});
    }
}

void CTreeMirror::MirrorEntry(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                              const CPlace& destination)
{
    // A folder this run made holds nothing it did not put there.
    const bool inNewFolder = walk.frames.empty() ? m_bParentIsNew : walk.frames.back().bNew;
    struct stat destinationStat = {};
    const bool exists = !inNewFolder && ::fstatat(destination.nDirFd, destination.strName.c_str(), &destinationStat,
                                                  AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && !inNewFolder && errno != ENOENT)
        return m_ledger.Fail(errno, destination.strPath);
    const bool destinationIsFolder = exists && S_ISDIR(destinationStat.st_mode);
    if (!DriveHolds(source, sourceStat))
        return;
    // The Trash stays as it is; a folder that holds it is never replaced by something else.
    const ETrashRelation trash = destinationIsFolder ? TrashRelationOf(destinationStat) : ETrashRelation::None;
    if (trash == ETrashRelation::Is || (trash == ETrashRelation::Holds && !S_ISDIR(sourceStat.st_mode)))
        return;

    if (S_ISDIR(sourceStat.st_mode)) {
        EnterFolder(walk, source, sourceStat, destination, destinationIsFolder, exists);
    } else if (S_ISREG(sourceStat.st_mode)) {
        MirrorFile(walk, source, sourceStat, destination, exists ? &destinationStat : nullptr);
    } else {
        std::string temp;
        if (MakeSpecialCopy(walk, source, sourceStat, destination, exists ? &destinationStat : nullptr, &temp) &&
            !m_options.bPlanOnly && PutInPlace(destination, temp, destinationIsFolder ? &walk.strRelative : nullptr) &&
            !destinationIsFolder)
            m_ledger.Report(ChangeFor(exists ? &destinationStat : nullptr, sourceStat.st_mode), destination.strPath);
    }
}

bool CTreeMirror::DriveHolds(const CPlace& source, const struct stat& sourceStat)
{
    // Refused before anything is written, with the true cause: the drive's own error would say "disk
    // full" on an empty stick, or "access denied".
    if (S_ISREG(sourceStat.st_mode) && static_cast<std::uint64_t>(sourceStat.st_size) > m_drive.nLargestFile)
        m_ledger.Fail(EFBIG, source.strPath, EOperationProblem::TooLargeForDrive, LargestFileText(m_drive));
    else if (S_ISLNK(sourceStat.st_mode) && !m_drive.bKeepsSymlinks && !m_options.bKeepRecords)
        m_ledger.Fail(EPERM, source.strPath, EOperationProblem::KindNotHeld, "symbolic links");
    else if (!S_ISREG(sourceStat.st_mode) && !S_ISDIR(sourceStat.st_mode) && !S_ISLNK(sourceStat.st_mode) &&
             !m_drive.bKeepsSpecialFiles)
        m_ledger.Fail(EPERM, source.strPath, EOperationProblem::KindNotHeld, "FIFOs, sockets or devices");
    else
        return true;
    return false;
}

void CTreeMirror::FailMisfit(const std::string& sourcePath, const CNameMisfit& misfit)
{
    m_ledger.Fail(EINVAL, sourcePath, ProblemOf(misfit.why), misfit.strDetail);
}

void CTreeMirror::MirrorFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                             const CPlace& destination, const struct stat* destinationStat)
{
    // A drive without hard links gets each name as a file of its own.
    if (sourceStat.st_nlink > 1 && m_drive.bKeepsHardLinks)
        return RecordLinkName(walk, source, sourceStat, destination, destinationStat);
    const bool destinationIsFolder = destinationStat != nullptr && S_ISDIR(destinationStat->st_mode);
    const EChange change = ChangeFor(destinationStat, sourceStat.st_mode);
    // A copy that shares its file with other names, where the source's file has one name, was linked by an
    // older run: left as it is, it would stay linked to files that are no longer the same.
    const bool linkedWhereTheSourceIsNot = destinationStat != nullptr && destinationStat->st_nlink > 1;
    if (destinationStat != nullptr && S_ISREG(destinationStat->st_mode) && !linkedWhereTheSourceIsNot &&
        IsUnchanged(sourceStat, *destinationStat)) {
        KeepFile(source, sourceStat, destination, *destinationStat);
    } else if (m_options.bPlanOnly) {
        CountWritten(change, sourceStat);
        m_ledger.Report(change, destination.strPath);
        m_ledger.FileDone(source.strPath);
    } else if (!destinationIsFolder && !walk.frames.empty()) {
        // Copied with the other files of its folder, a few hundred at a time: the copiers start early, and
        // a folder of a million new files never has them all waiting in memory.
        constexpr std::size_t kFilesPerBatch = 256;
        walk.batch.push_back({destination.strName, sourceStat, change});
        if (walk.batch.size() == kFilesPerBatch)
            SubmitBatch(walk);
    } else {
        CopyFileInPlace(source, sourceStat, destination, destinationStat, walk.strRelative, NewEntrySync(walk));
    }
}

void CTreeMirror::KeepFile(const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                           const struct stat& destinationStat)
{
    // Its time counts as the same (see IsUnchanged): set the rest only.
    struct stat now = destinationStat;
    now.st_mtim = sourceStat.st_mtim;
    if (!m_options.bPlanOnly)
        ApplyMetadata(CEntryRef::Named(source.nDirFd, source.strName), sourceStat,
                      CEntryRef::Named(destination.nDirFd, destination.strName), now, EAttributeSync::Both,
                      destination.strPath);
    Record(source.strPath, sourceStat);
    m_ledger.CountKept();
    m_ledger.FileDone(source.strPath);
}

std::optional<CTreeMirror::CLinkedCopy>
CTreeMirror::CopyFileInPlace(const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                             const struct stat* destinationStat, const std::string& folderRelative,
                             EAttributeSync newEntrySync)
{
    const bool destinationIsFolder = destinationStat != nullptr && S_ISDIR(destinationStat->st_mode);
    const EChange change = ChangeFor(destinationStat, sourceStat.st_mode);
    std::string temp;
    if (!CopyFile(source, sourceStat, destination, &temp, newEntrySync) ||
        !PutInPlace(destination, temp, destinationIsFolder ? &folderRelative : nullptr))
        return std::nullopt;
    CountWritten(change, sourceStat);
    Record(source.strPath, sourceStat);
    if (!destinationIsFolder)
        m_ledger.Report(change, destination.strPath);
    // A file that replaces a folder keeps its temporary name until the end of the item.
    CLinkedCopy placed{folderRelative, destinationIsFolder ? temp : destination.strName, {}};
    if (::fstatat(destination.nDirFd, placed.strName.c_str(), &placed.identity, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return placed;
}

void CTreeMirror::RecordLinkName(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                                 const CPlace& destination, const struct stat* destinationStat)
{
    // Which copy the names of a file share is decided once every name is known: a decision taken as the
    // walkers meet them would depend on their order, and a plan would then not be what the run does. Only
    // a name whose copy is unchanged and has as many names as the source's file is kept at once (what an
    // unchanged tree holds): whether a name is, depends on that name alone.
    const bool keptNow = destinationStat != nullptr && S_ISREG(destinationStat->st_mode) &&
                         destinationStat->st_nlink == sourceStat.st_nlink && IsUnchanged(sourceStat, *destinationStat);
    if (keptNow)
        KeepFile(source, sourceStat, destination, *destinationStat);
    std::string sourceFolder = walk.strSourcePath.substr(std::min(walk.strSourcePath.size(), m_strSourceParent.size()));
    if (!sourceFolder.empty() && sourceFolder.front() == kSeparator)
        sourceFolder.erase(0, 1);
    CLinkName name{std::move(sourceFolder), walk.strRelative, destination.strName,
                   source.strName != destination.strName ? source.strName : std::string(), destination.strPath};
    const CMutexLock lock(m_linkGroupsMutex);
    CLinkGroup& group = m_linkGroups[{sourceStat.st_dev, sourceStat.st_ino}];
    if (!keptNow) {
        group.waiting.push_back(std::move(name));
        return;
    }
    CLinkGroup::CKept& kept = group.kept[{destinationStat->st_dev, destinationStat->st_ino}];
    if (kept.nNames++ == 0 || name.strPath < kept.first.strPath)
        kept.first = std::move(name);
}

void CTreeMirror::MirrorLinkGroups()
{
    CLinkFolders folders(m_sourceParent.Get(), m_destinationParent.IsOpen() ? m_destinationParent.Get() : -1,
                         !m_options.bPlanOnly);
    const CMutexLock lock(m_linkGroupsMutex); // the walkers are done; the lock only says what it guards
    for (auto& [identity, group] : m_linkGroups) {
        if (m_bStopped || m_ledger.Cancelled())
            return;
        if (group.waiting.empty())
            continue; // every name kept already
        std::sort(group.waiting.begin(), group.waiting.end(),
                  [](const CLinkName& a, const CLinkName& b) { return a.strPath < b.strPath; });
        MirrorLinkGroup(identity, group, folders);
    }
}

CTreeMirror::CFoundName CTreeMirror::LookUpLinkName(const CLinkName& name, CLinkFolders& folders) const
{
    // Looked up again rather than kept from the walk: a name costs the walk's memory only its paths.
    CFoundName found;
    const int sourceFolder = folders.Source(name.strSourceFolder);
    if (sourceFolder < 0 || ::fstatat(sourceFolder, name.SourceName().c_str(), &found.source, AT_SYMLINK_NOFOLLOW) != 0)
        found.nSourceError = errno;
    else
        ReadThroughRecords(JoinPath(m_strSourceParent, JoinPath(name.strSourceFolder, name.SourceName())), &found.source);
    // A plan's folder still to be made is not there: nothing stands at the name.
    const int folder = folders.Destination(name.strFolder);
    found.bExists =
        folder >= 0 && ::fstatat(folder, name.strName.c_str(), &found.destination, AT_SYMLINK_NOFOLLOW) == 0;
    return found;
}

void CTreeMirror::MirrorLinkGroup(const std::pair<dev_t, ino_t>& identity, const CLinkGroup& group,
                                  CLinkFolders& folders)
{
    const std::vector<CLinkName>& names = group.waiting;
    std::vector<CFoundName> found;
    for (const CLinkName& name : names)
        found.push_back(LookUpLinkName(name, folders));
    // The copy they share: one kept as the walk met it (the one most names share, the first in path order
    // among equals); else the unchanged one that most of the others share already; else a new one for the
    // first name.
    std::optional<CLinkedCopy> copy;
    const CLinkGroup::CKept* best = nullptr;
    for (const auto& [copyIdentity, kept] : group.kept) {
        if (best == nullptr || kept.nNames > best->nNames ||
            (kept.nNames == best->nNames && kept.first.strPath < best->first.strPath)) {
            best = &kept;
            struct stat st = {};
            st.st_dev = copyIdentity.first;
            st.st_ino = copyIdentity.second;
            copy = CLinkedCopy{kept.first.strFolder, kept.first.strName, st};
        }
    }
    std::size_t keptHere = names.size();
    if (!copy) {
        std::map<std::pair<dev_t, ino_t>, int> sharing;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const CFoundName& at = found[i];
            if (at.nSourceError != 0 || !at.bExists || !S_ISREG(at.destination.st_mode) ||
                !IsUnchanged(at.source, at.destination))
                continue;
            const int count = ++sharing[{at.destination.st_dev, at.destination.st_ino}];
            if (keptHere == names.size() ||
                count > sharing[{found[keptHere].destination.st_dev, found[keptHere].destination.st_ino}])
                keptHere = i;
        }
        if (keptHere != names.size())
            copy = CLinkedCopy{names[keptHere].strFolder, names[keptHere].strName, found[keptHere].destination};
    }
    for (std::size_t i = 0; i < names.size() && !m_ledger.Cancelled(); ++i) {
        const CLinkName& name = names[i];
        const CFoundName& at = found[i];
        const std::string sourcePath = JoinPath(m_strSourceParent, JoinPath(name.strSourceFolder, name.SourceName()));
        if (at.nSourceError != 0) {
            m_ledger.Fail(at.nSourceError, sourcePath);
            continue;
        }
        if (at.source.st_dev != identity.first || at.source.st_ino != identity.second) {
            m_ledger.Fail(EAGAIN, sourcePath, EOperationProblem::ChangedWhileCopied); // another file has the name now
            continue;
        }
        // The folders it is in are reached one at a time, never through a link; the copy's folder keeps its
        // times, given it when the walk left it.
        const int sourceFolder = folders.Source(name.strSourceFolder);
        const int folder = folders.Destination(name.strFolder);
        if (!m_options.bPlanOnly && folder < 0) {
            m_ledger.Fail(errno, name.strPath);
            continue;
        }
        const CPlace source{sourceFolder, name.SourceName(), sourcePath};
        const CPlace destination{folder, name.strName, name.strPath};
        const struct stat* destinationStat = at.bExists ? &at.destination : nullptr;
        if (i == keptHere) {
            KeepFile(source, at.source, destination, at.destination);
        } else if (copy && LinkToCopy(name.strFolder, *copy, destination, destinationStat)) {
            m_ledger.FileDone(sourcePath);
        } else if (m_options.bPlanOnly) {
            CountWritten(ChangeFor(destinationStat, S_IFREG), at.source);
            m_ledger.Report(ChangeFor(destinationStat, S_IFREG), name.strPath);
            m_ledger.FileDone(sourcePath);
            copy = CLinkedCopy{name.strFolder, name.strName, {}}; // the rest would be linked to it
        } else if (auto placed = CopyFileInPlace(source, at.source, destination, destinationStat, name.strFolder,
                                                 // the folder has its own attributes by now: what the new
                                                 // file inherited from its default ACL is looked at too
                                                 EAttributeSync::Both)) {
            if (!copy) // one that could not be linked is a copy of its own, the others still share theirs
                copy = std::move(placed);
        }
    }
}

bool CTreeMirror::LinkToCopy(const std::string& folderRelative, const CLinkedCopy& copy, const CPlace& destination,
                             const struct stat* destinationStat)
{
    if (destinationStat != nullptr && IsSameEntry(*destinationStat, copy.identity))
        return true;
    const bool destinationIsFolder = destinationStat != nullptr && S_ISDIR(destinationStat->st_mode);
    const EChange change = ChangeFor(destinationStat, S_IFREG);
    if (m_options.bPlanOnly) {
        m_ledger.Report(change, destination.strPath);
        return true;
    }
    // The copy is reached one folder at a time, never through a link, and must still be the file this run
    // made: a folder of the copy swapped for a link, or a file swapped in, never brings anything from
    // outside into the copy. Otherwise (too many links, too) the file is copied on its own.
    const CFd holder(OpenFolderBelow(m_destinationParent.Get(), copy.strFolder));
    struct stat found = {};
    if (!holder.IsOpen() || ::fstatat(holder.Get(), copy.strName.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsSameEntry(found, copy.identity))
        return false;
    const std::string temp = m_tempNames.Next();
    if (CallLinkAt(holder.Get(), copy.strName.c_str(), destination.nDirFd, temp.c_str(), 0) != 0)
        return false;
    if (::fstatat(destination.nDirFd, temp.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsSameEntry(found, copy.identity)) {
        CallUnlinkAt(destination.nDirFd, temp.c_str(), 0);
        return false;
    }
    if (PutInPlace(destination, temp, destinationIsFolder ? &folderRelative : nullptr) && !destinationIsFolder)
        m_ledger.Report(change, destination.strPath);
    return true;
}

void CTreeMirror::SubmitBatch(CWalk& walk)
{
    if (walk.batch.empty())
        return;
    // The batch has descriptors of its own: the walk may close its folders' before the copies are done.
    auto batch = std::make_shared<CBatch>();
    batch->source.Reset(::fcntl(walk.sourceFolders.Top().folder.Get(), F_DUPFD_CLOEXEC, 0));
    batch->destination.Reset(::fcntl(walk.destinationFolders.Top().folder.Get(), F_DUPFD_CLOEXEC, 0));
    batch->strSourcePath = walk.strSourcePath;
    batch->strDestinationPath = walk.strDestinationPath;
    batch->newEntrySync = NewEntrySync(walk);
    batch->jobs.swap(walk.batch);
    batch->pWork = walk.frames.back().pWork;
    ++batch->pWork->nOpen;
    m_pPool->Submit(m_copies, [this, batch] {
        for (const CFileJob& job : batch->jobs) {
            if (m_ledger.Cancelled())
                break;
            const CPlace source{batch->source.Get(), job.strName, JoinPath(batch->strSourcePath, job.strName)};
            const CPlace destination{batch->destination.Get(), job.strName,
                                     JoinPath(batch->strDestinationPath, job.strName)};
            std::string temp;
            if (CopyFile(source, job.sourceStat, destination, &temp, batch->newEntrySync) &&
                PutInPlace(destination, temp, nullptr)) {
                CountWritten(job.change, job.sourceStat);
                Record(source.strPath, job.sourceStat);
                m_ledger.Report(job.change, destination.strPath);
            }
        }
        if (--batch->pWork->nOpen == 0)
            batch->pWork->finish();
    });
    // A few folders at a time, so that descriptors and memory stay bounded however large the tree.
    m_pPool->WaitFor(m_copies, 2);
}

void CTreeMirror::EnterFolder(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                              const CPlace& destination, bool destinationIsFolder, bool destinationExists)
{
    SubmitBatch(walk); // the files of the folder above are copied while the walk goes down
    if (!walk.frames.empty() && IsSameEntry(sourceStat, m_destinationRoot))
        return m_ledger.Fail(ELOOP, source.strPath, EOperationProblem::ReachesTheCopy);
    if (walk.LeadsBack(sourceStat))
        return m_ledger.Fail(ELOOP, source.strPath, EOperationProblem::LeadsBackIntoItself);
    CFd from(OpenFolderAt(source.nDirFd, source.strName));
    struct stat fromStat = {};
    if (!from.IsOpen() || ::fstat(from.Get(), &fromStat) != 0)
        return m_ledger.Fail(errno, source.strPath);
    ReadThroughRecords(source.strPath, &fromStat);
    int error = 0;
    CNameList sourceNames = ReadFolderNames(from.Get(), static_cast<std::uint64_t>(fromStat.st_size), &error);
    if (error != 0)
        m_ledger.Fail(error, source.strPath);

    // A folder of the copy is gone into as it is; in place of anything else a new one is made, under a
    // temporary name until the item is complete. A plan makes none and goes on below it with no folder
    // of the copy open.
    const bool isNew = !destinationIsFolder;
    const std::string realName = destinationIsFolder || !destinationExists ? destination.strName : m_tempNames.Next();
    CFd to;
    struct stat toStat = {};
    if (m_options.bPlanOnly && isNew) {
        m_ledger.Report(destinationExists ? EChange::KindChanged : EChange::Created, destination.strPath);
    } else {
        if (isNew && CallMkdirAt(destination.nDirFd, realName.c_str(), 0700) != 0)
            return m_ledger.Fail(errno, destination.strPath);
        to.Reset(OpenFolderAt(destination.nDirFd, realName));
        if (!to.IsOpen() || ::fstat(to.Get(), &toStat) != 0)
            return m_ledger.Fail(errno, destination.strPath);
        if (isNew && !destinationExists)
            m_ledger.Report(EChange::Created, destination.strPath);
    }
    if (walk.frames.empty())
        m_destinationRoot = toStat;
    const bool hasDefaultAcl = to.IsOpen() && HasDefaultAcl(to.Get());
    // A folder of the copy that its owner may read but not write (the source's is read-only) is opened
    // up for the time the walk is in it; it gets the source's mode back when the walk leaves it.
    constexpr mode_t kOwnerWrites = S_IWUSR | S_IXUSR;
    if (!m_options.bPlanOnly && !m_bAsRoot && (toStat.st_mode & kOwnerWrites) != kOwnerWrites &&
        toStat.st_uid == ::geteuid())
        ::fchmod(to.Get(), (toStat.st_mode & 07777) | kOwnerWrites);

    walk.frames.push_back({walk.strSourcePath.size(), walk.strDestinationPath.size(), walk.strRelative.size(), isNew,
                           toStat.st_mode, destinationExists && isNew ? destination.strName : std::string(),
                           hasDefaultAcl, std::make_shared<CFolderWork>()});
    walk.strSourcePath = source.strPath;
    walk.strDestinationPath = destination.strPath;
    walk.strRelative = JoinPath(walk.strRelative, realName);
    const std::set<std::string> spared = LeaveOutMisfits(source.strPath, to.IsOpen() ? to.Get() : -1, sourceNames);
    if (destinationIsFolder)
        FindStaleEntries(walk, to.Get(), sourceNames, spared);
    walk.sourceFolders.Push(std::move(from), fromStat, std::move(sourceNames));
    if (to.IsOpen())
        walk.destinationFolders.Push(std::move(to), toStat);
}

std::set<std::string> CTreeMirror::LeaveOutMisfits(const std::string& sourceFolderPath, int copyFd,
                                                    CNameList& sourceNames)
{
    std::set<std::string> spared;
    if (!m_drive.bFoldsCase && !m_drive.bRefusesWindowsCharacters && !m_drive.bRefusesTrailingDotOrSpace &&
        !m_drive.bRefusesReservedNames && m_drive.nLongestName >= 255 && !m_drive.bNameLengthInUtf16)
        return spared;
    sourceNames.Sort(); // which of a name's case twins is copied must not depend on the order of the listing
    std::optional<std::set<std::string>> copyNames;
    const auto copyHas = [&](std::string_view name) {
        if (!copyNames) {
            copyNames.emplace();
            if (copyFd >= 0)
                ForEachFolderName(copyFd, [&copyNames](const char* listed) { copyNames->insert(listed); });
        }
        return copyNames->count(std::string(name)) != 0;
    };
    const std::vector<CNameMisfit> misfits = FindNameMisfits(sourceNames, m_drive, copyHas);
    if (misfits.empty())
        return spared;
    std::set<std::string> leftOut;
    for (const CNameMisfit& misfit : misfits) {
        FailMisfit(JoinPath(sourceFolderPath, misfit.strName), misfit);
        leftOut.insert(misfit.strName);
        // What another program may have stored for it is not stale: its source is there.
        if (std::string altered = AlteredName(misfit.strName, m_drive); !altered.empty())
            spared.insert(std::move(altered));
    }
    sourceNames.RemoveIf([&leftOut](std::string_view name) { return leftOut.count(std::string(name)) != 0; });
    return spared;
}

void CTreeMirror::FindStaleEntries(CWalk& walk, int copyFd, CNameList& sourceNames,
                                   const std::set<std::string>& spared)
{
    // The copy's names are looked up in the sorted source list as they are read, never kept: a folder of
    // a million entries would hold every name once more. A drive that folds case finds an entry under
    // any case of its name, and a name it altered under the altered name: neither is stale.
    sourceNames.Sort();
    // A source on such a drive (a restore from a stick) could not hold some names the copy has: those
    // entries were never in it, and are not stale either.
    const bool foldsCase = m_drive.bFoldsCase || m_sourceDrive.bFoldsCase;
    std::unordered_set<std::string> folded;
    if (foldsCase) {
        for (std::size_t i = 0; i < sourceNames.size(); ++i)
            folded.insert(FoldCase(sourceNames[i]));
        for (const std::string& name : spared)
            folded.insert(FoldCase(name));
    }
    const auto inSource = [&](const char* name) {
        if (!m_sourceDrive.KeepsEverything() && NameMisfitOf(name, m_sourceDrive).why != ENameMisfit::Fits)
            return true;
        if (foldsCase)
            return folded.count(FoldCase(name)) != 0;
        return sourceNames.Contains(name) || spared.count(name) != 0;
    };
    std::vector<std::string> stale;
    const int error = ForEachFolderName(copyFd, [&](const char* name) {
        if (!inSource(name))
            stale.emplace_back(name);
    });
    if (error != 0)
        return m_ledger.Fail(error, walk.strDestinationPath); // what cannot be listed is never judged stale
    DropLeftovers(copyFd, &stale);
    for (const std::string& name : stale) {
        struct stat st = {};
        if (m_options.trashRelation && ::fstatat(copyFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && TrashRelationOf(st) != ETrashRelation::None)
            continue;
        if (m_options.bPlanOnly) {
            m_ledger.CountRemoved();
            m_ledger.Report(EChange::Removed, JoinPath(walk.strDestinationPath, name));
        } else {
            AddPending({walk.strRelative, name, std::string(), JoinPath(walk.strDestinationPath, name)});
        }
    }
}

void CTreeMirror::ShareOutWork(CWalk& walk)
{
    // The largest piece there is to give: the second half of what is left in the shallowest folder that
    // is still open. Entries left in a folder above the walk's own are branches of their own, worth
    // handing over even when few; in the walk's own folder only many entries are worth the hand-over.
    constexpr std::size_t kEntriesWorthHandingOver = 256;
    for (std::size_t depth = 0; depth < walk.frames.size(); ++depth) {
        CFolderStack::CLevel& source = walk.sourceFolders.At(depth);
        CFolderStack::CLevel& destination = walk.destinationFolders.At(depth);
        const std::size_t left = source.names.size() - source.nNext;
        const bool deepest = depth + 1 == walk.frames.size();
        if (left < (deepest ? kEntriesWorthHandingOver : 2) || !source.folder.IsOpen() || !destination.folder.IsOpen())
            continue;
        auto part = std::make_shared<CWalk>(OpenLevelsPerWalk());
        const std::size_t half = source.nNext + left / 2;
        CNameList names = source.names.TakeFrom(half);
        part->strSourcePath =
            deepest ? walk.strSourcePath : walk.strSourcePath.substr(0, walk.frames[depth + 1].nParentSourceLength);
        part->strDestinationPath =
            deepest ? walk.strDestinationPath
                    : walk.strDestinationPath.substr(0, walk.frames[depth + 1].nParentDestinationLength);
        part->strRelative =
            deepest ? walk.strRelative : walk.strRelative.substr(0, walk.frames[depth + 1].nParentRelativeLength);
        part->above = walk.above;
        for (std::size_t above = 0; above < depth; ++above)
            part->above.insert({walk.sourceFolders.At(above).st.st_dev, walk.sourceFolders.At(above).st.st_ino});
        CFolderFrame frame = walk.frames[depth];
        frame.bPart = true;
        ++frame.pWork->nOpen;
        part->frames.push_back(std::move(frame));
        part->sourceFolders.Push(CFd(::fcntl(source.folder.Get(), F_DUPFD_CLOEXEC, 0)), source.st, std::move(names));
        part->destinationFolders.Push(CFd(::fcntl(destination.folder.Get(), F_DUPFD_CLOEXEC, 0)), destination.st);
        m_pPool->Submit(m_walks, [this, part] { Walk(*part); });
        return;
    }
}

ETrashRelation CTreeMirror::TrashRelationOf(const struct stat& folder) const
{
    return m_options.trashRelation ? m_options.trashRelation(folder) : ETrashRelation::None;
}

bool CTreeMirror::CWalk::LeadsBack(const struct stat& st) const
{
    return sourceFolders.Holds(st) || above.count({st.st_dev, st.st_ino}) != 0;
}

void CTreeMirror::LeaveFolder(CWalk& walk)
{
    SubmitBatch(walk);
    const CFolderFrame frame = std::move(walk.frames.back());
    walk.frames.pop_back();
    if (frame.bPart) {
        // The folder is finished by the walk that went into it, once every part is done.
        if (--frame.pWork->nOpen == 0)
            frame.pWork->finish();
    } else if (!m_options.bPlanOnly) {
        CompleteFolder(walk, frame);
    }
    const int sourceError = walk.sourceFolders.Pop();
    // A plan opened no folder of the copy for one it would make.
    const int destinationError = m_options.bPlanOnly && frame.bNew ? 0 : walk.destinationFolders.Pop();
    if ((sourceError != 0 || destinationError != 0) && !m_bStopped) {
        // A folder above was moved away while the walk was below it; nothing more can be reached safely.
        m_bStopped = true;
        if (sourceError != 0)
            m_ledger.Fail(sourceError, ParentFolder(walk.strSourcePath));
        else
            m_ledger.Fail(destinationError, ParentFolder(walk.strDestinationPath));
    }
    walk.strSourcePath.resize(frame.nParentSourceLength);
    walk.strDestinationPath.resize(frame.nParentDestinationLength);
    walk.strRelative.resize(frame.nParentRelativeLength);
}

void CTreeMirror::CompleteFolder(CWalk& walk, const CFolderFrame& frame)
{
    const CFolderStack::CLevel& sourceFolder = walk.sourceFolders.Top();
    Record(walk.strSourcePath, sourceFolder.st);
    const int destinationFd = walk.destinationFolders.Top().folder.Get();
    // The folder gets its own mode and times once nothing more is written into it.
    if (frame.pWork->nOpen == 1) {
        FinishFolder(sourceFolder.folder.Get(), sourceFolder.st, destinationFd, frame.bNew, frame.nModeFound,
                     frame.bDefaultAcl, walk.strDestinationPath);
    } else {
        const auto sourceDup = std::make_shared<CFd>(::fcntl(sourceFolder.folder.Get(), F_DUPFD_CLOEXEC, 0));
        const auto destinationDup = std::make_shared<CFd>(::fcntl(destinationFd, F_DUPFD_CLOEXEC, 0));
        frame.pWork->finish = [this, sourceDup, destinationDup, sourceStat = sourceFolder.st, isNew = frame.bNew,
                               modeFound = frame.nModeFound, inheritsAcl = frame.bDefaultAcl,
                               path = walk.strDestinationPath] {
            FinishFolder(sourceDup->Get(), sourceStat, destinationDup->Get(), isNew, modeFound, inheritsAcl, path);
        };
        if (--frame.pWork->nOpen == 0)
            frame.pWork->finish();
    }
    if (!frame.strStandsInFor.empty()) {
        AddPending({walk.strRelative.substr(0, frame.nParentRelativeLength), frame.strStandsInFor,
                    std::string(LastPathComponent(walk.strRelative)), walk.strDestinationPath});
    }
}

void CTreeMirror::FinishFolder(int sourceFd, const struct stat& sourceStat, int destinationFd, bool isNew,
                               mode_t modeFound, bool inheritsAcl, const std::string& path)
{
    struct stat now = {};
    if ((isNew || (!m_bStopped && !m_ledger.CancelSeen())) && ::fstat(destinationFd, &now) == 0) {
        // A folder of an old copy may have attributes its source has not.
        const EAttributeSync sync = isNew && !inheritsAcl ? EAttributeSync::SourceOnly : EAttributeSync::Both;
        ApplyMetadata(CEntryRef::Open(sourceFd), sourceStat, CEntryRef::Open(destinationFd), now, sync, path);
    } else if (!isNew) {
        ::fchmod(destinationFd, modeFound & 07777); // a walk that stopped leaves the old folder as it was
    }
}

bool CTreeMirror::CopyFile(const CPlace& source, const struct stat& listed, const CPlace& destination,
                           std::string* tempName, EAttributeSync newEntrySync)
{
    // A file that changed while it was copied is copied once more; the copy must match one version of it.
    struct stat expected = listed;
    for (int attempt = 1;; ++attempt) {
        const EVersionCopy outcome = CopyOneVersion(source, expected, destination, tempName, newEntrySync);
        if (outcome != EVersionCopy::Changed)
            return outcome == EVersionCopy::Copied;
        if (attempt == 2) {
            m_ledger.Fail(EAGAIN, source.strPath, EOperationProblem::ChangedWhileCopied);
            return false;
        }
        if (::fstatat(source.nDirFd, source.strName.c_str(), &expected, AT_SYMLINK_NOFOLLOW) != 0) {
            m_ledger.Fail(errno, source.strPath);
            return false;
        }
        ReadThroughRecords(source.strPath, &expected);
        if (!S_ISREG(expected.st_mode)) {
            m_ledger.Fail(EINVAL, source.strPath, EOperationProblem::NotAFile);
            return false;
        }
    }
}

CTreeMirror::EVersionCopy CTreeMirror::CopyOneVersion(const CPlace& source, const struct stat& expected,
                                                      const CPlace& destination, std::string* tempName,
                                                      EAttributeSync newEntrySync)
{
    // Never through a link, and never waiting on a FIFO or a device that was swapped in: it is not read.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const CFd from(OpenLeavingAccessTime(source.nDirFd, source.strName.c_str(), kFlags));
    struct stat before = {};
    if (!from.IsOpen() || ::fstat(from.Get(), &before) != 0) {
        if (errno == ELOOP)
            m_ledger.Fail(errno, source.strPath, EOperationProblem::NotAFile);
        else
            m_ledger.Fail(errno, source.strPath);
        return EVersionCopy::Failed;
    }
    if (!S_ISREG(before.st_mode)) {
        m_ledger.Fail(EINVAL, source.strPath, EOperationProblem::NotAFile);
        return EVersionCopy::Failed;
    }
    // The entry as its records say, where the source is a copy that has them: its identity is then the
    // original's, as the walk saw it.
    struct stat original = before;
    ReadThroughRecords(source.strPath, &original);
    if (!IsSameEntry(original, expected))
        return EVersionCopy::Changed;
    CFd to;
    do {
        *tempName = m_tempNames.Next();
        // Never readable by more than either the drive or the records allow, while it is written.
        to.Reset(CallOpenAt(destination.nDirFd, tempName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            before.st_mode & expected.st_mode & 0777));
    } while (!to.IsOpen() && errno == EEXIST);
    if (!to.IsOpen()) {
        m_ledger.Fail(errno, destination.strPath);
        return EVersionCopy::Failed;
    }
    m_ledger.CountBytesRead(source.strPath, 0);
    const bool sparse = static_cast<std::uint64_t>(before.st_blocks) * 512 < static_cast<std::uint64_t>(before.st_size);
    std::uint64_t copied = 0;
    int error = CopyFileContent(from.Get(), to.Get(), static_cast<std::uint64_t>(before.st_size), sparse,
                                [this, &copied, &source](std::uint64_t bytes) {
                                    copied += bytes;
                                    return m_ledger.CountBytesRead(source.strPath, static_cast<std::int64_t>(bytes));
                                });
    struct stat after = {};
    const bool changed =
        error == 0 && (::fstat(from.Get(), &after) != 0 || after.st_size != before.st_size ||
                       !SameTime(after.st_mtim, before.st_mtim) || !SameTime(after.st_ctim, before.st_ctim));
    if (error == 0 && !changed) {
        struct stat now = {};
        if (::fstat(to.Get(), &now) == 0)
            ApplyMetadata(CEntryRef::Open(from.Get()), original, CEntryRef::Open(to.Get()), now, newEntrySync,
                          destination.strPath);
        error = to.Close();
    }
    if (error != 0 || changed) {
        to.Reset();
        CallUnlinkAt(destination.nDirFd, tempName->c_str(), 0);
        m_ledger.CountBytesRead(source.strPath, -static_cast<std::int64_t>(copied));
        if (changed)
            return EVersionCopy::Changed;
        // Only a full or read-only destination is surely not the source's fault.
        const bool destinationFault = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
        if (error != ECANCELED) // a cancel is already reported
            m_ledger.Fail(error, destinationFault ? destination.strPath : source.strPath);
        return EVersionCopy::Failed;
    }
    m_ledger.CountBytesWritten(copied);
    m_ledger.FileDone(source.strPath);
    return EVersionCopy::Copied;
}

bool CTreeMirror::MakeSpecialCopy(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                                  const CPlace& destination, const struct stat* destinationStat, std::string* tempName)
{
    int error = 0;
    std::string target;
    if (S_ISLNK(sourceStat.st_mode)) {
        target = SourceLinkTarget(source, &error);
        if (error != 0) {
            m_ledger.Fail(error, source.strPath);
            return false;
        }
        if (destinationStat != nullptr && HoldsLink(destination, *destinationStat, target)) {
            // The same link: keep it, with the source's owner and times.
            if (!m_options.bPlanOnly)
                ApplyMetadata(CEntryRef::Named(source.nDirFd, source.strName), sourceStat,
                              CEntryRef::Named(destination.nDirFd, destination.strName), *destinationStat,
                              EAttributeSync::Both, destination.strPath);
            Record(source.strPath, sourceStat, target);
            return false;
        }
    }
    if (m_options.bPlanOnly) {
        m_ledger.Report(ChangeFor(destinationStat, sourceStat.st_mode), destination.strPath);
        return false;
    }
    *tempName = m_tempNames.Next();
    int made = 0;
    if (S_ISLNK(sourceStat.st_mode) && !m_drive.bKeepsSymlinks)
        made = MakeLinkStandIn(destination.nDirFd, *tempName, target);
    else if (S_ISLNK(sourceStat.st_mode))
        made = CallSymlinkAt(target.c_str(), destination.nDirFd, tempName->c_str()) == 0 ? 0 : errno;
    else
        made = CallMknodAt(destination.nDirFd, tempName->c_str(), sourceStat.st_mode, sourceStat.st_rdev) == 0 ? 0
                                                                                                             : errno;
    if (made != 0) {
        m_ledger.Fail(made, destination.strPath);
        return false;
    }
    Record(source.strPath, sourceStat, target);
    struct stat madeStat = {};
    if (::fstatat(destination.nDirFd, tempName->c_str(), &madeStat, AT_SYMLINK_NOFOLLOW) == 0)
        ApplyMetadata(CEntryRef::Named(source.nDirFd, source.strName), sourceStat,
                      CEntryRef::Named(destination.nDirFd, *tempName), madeStat, NewEntrySync(walk),
                      destination.strPath);
    return true;
}

std::string CTreeMirror::SourceLinkTarget(const CPlace& source, int* error) const
{
    std::string target;
    struct stat onDrive = {};
    if (!m_sourceRecords.empty() &&
        ::fstatat(source.nDirFd, source.strName.c_str(), &onDrive, AT_SYMLINK_NOFOLLOW) == 0 &&
        m_sourceRecords.Apply(RelativeToItem(source.strPath), &onDrive, &target, m_nSourceTimeStepNs) &&
        S_ISLNK(onDrive.st_mode)) {
        *error = 0;
        return target;
    }
    return ReadLinkAt(source.nDirFd, source.strName, error);
}

bool CTreeMirror::HoldsLink(const CPlace& destination, const struct stat& destinationStat, const std::string& target)
{
    int error = 0;
    if (S_ISLNK(destinationStat.st_mode))
        return ReadLinkAt(destination.nDirFd, destination.strName, &error) == target && error == 0;
    // A drive without links holds a file with the target in the link's place.
    if (m_drive.bKeepsSymlinks || !S_ISREG(destinationStat.st_mode) ||
        destinationStat.st_size != static_cast<off_t>(target.size()))
        return false;
    const CFd standIn(::openat(destination.nDirFd, destination.strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string held(target.size(), '\0');
    return standIn.IsOpen() && ::pread(standIn.Get(), held.data(), held.size(), 0) == static_cast<ssize_t>(held.size()) &&
           held == target;
}

int CTreeMirror::MakeLinkStandIn(int dirFd, const std::string& tempName, const std::string& target)
{
    CFd standIn(CallOpenAt(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!standIn.IsOpen())
        return errno;
    if (const int error = WriteAll(standIn.Get(), target); error != 0) {
        standIn.Reset();
        CallUnlinkAt(dirFd, tempName.c_str(), 0);
        return error;
    }
    return standIn.Close();
}

std::string CTreeMirror::RelativeToItem(const std::string& sourcePath) const
{
    if (sourcePath.size() <= m_strSourceRoot.size())
        return {};
    return sourcePath.substr(m_strSourceRoot.size() + (EndsWithSeparator(m_strSourceRoot) ? 0 : 1));
}

void CTreeMirror::ReadThroughRecords(const std::string& sourcePath, struct stat* st) const
{
    if (!m_sourceRecords.empty())
        m_sourceRecords.Apply(RelativeToItem(sourcePath), st, nullptr, m_nSourceTimeStepNs);
}

void CTreeMirror::Record(const std::string& sourcePath, const struct stat& original, const std::string& linkTarget)
{
    if (m_pRecordsOut)
        m_pRecordsOut->Add(RelativeToItem(sourcePath), original, linkTarget);
}

void CTreeMirror::SaveRecords(const std::string& destination)
{
    // A run that did not get through keeps the records of what it did not reach: their entries are still
    // the old copy's.
    if (!m_ledger.Succeeded())
        m_pRecordsOut->KeepUnrecorded(CEntryRecords::Load(destination));
    if (const int error = m_pRecordsOut->Save(destination); error != 0)
        m_ledger.Fail(error, CEntryRecords::FileOf(destination));
}

bool CTreeMirror::PutInPlace(const CPlace& destination, const std::string& tempName, const std::string* folderRelative)
{
    // A folder that gives way to something else is a removal: it waits for the end of the item.
    if (folderRelative != nullptr) {
        AddPending({*folderRelative, destination.strName, tempName, destination.strPath});
        return true;
    }
    // Some drives (FAT through FUSE) stamp a renamed entry with the time of day: it gets its own back.
    struct stat beforeRename = {};
    const bool mayLoseTimes =
        m_drive.kind != EDriveKind::Posix &&
        ::fstatat(destination.nDirFd, tempName.c_str(), &beforeRename, AT_SYMLINK_NOFOLLOW) == 0;
    // What stands there goes aside first, when it is to be kept; otherwise the rename replaces it.
    int error = 0;
    if (m_options.setAside)
        error = SwapIntoPlace(destination.nDirFd, tempName, destination.strName, destination.strPath);
    else if (CallRenameAt(destination.nDirFd, tempName.c_str(), destination.nDirFd, destination.strName.c_str(), 0) !=
             0)
        error = errno;
    if (error == 0) {
        struct stat placed = {};
        if (mayLoseTimes && ::fstatat(destination.nDirFd, destination.strName.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 &&
            !SameTime(placed.st_mtim, beforeRename.st_mtim)) {
            const timespec times[2] = {beforeRename.st_atim, beforeRename.st_mtim};
            ::utimensat(destination.nDirFd, destination.strName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        return true;
    }
    CallUnlinkAt(destination.nDirFd, tempName.c_str(), 0);
    if (error != kReported)
        m_ledger.Fail(error, destination.strPath);
    return false;
}

int CTreeMirror::SwapIntoPlace(int dirFd, const std::string& tempName, const std::string& name, const std::string& path)
{
    if (m_options.setAside)
        return ReplaceKeepingOld(dirFd, tempName, name, path);
    // Puts tempName in the place of name, whatever stands there (a folder with all it holds, too), then
    // removes what stood there. On failure both entries are as they were.
    if (CallRenameAt(dirFd, tempName.c_str(), dirFd, name.c_str(), RENAME_EXCHANGE) == 0)
        return RemoveTreeAt(dirFd, tempName); // the old entry now has the temporary name
    if (errno == ENOENT)
        return CallRenameAt(dirFd, tempName.c_str(), dirFd, name.c_str(), 0) == 0 ? 0 : errno;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot swap two entries: move the old one aside first.
    const std::string aside = m_tempNames.Next();
    if (CallRenameAt(dirFd, name.c_str(), dirFd, aside.c_str(), 0) != 0)
        return errno;
    if (CallRenameAt(dirFd, tempName.c_str(), dirFd, name.c_str(), 0) != 0) {
        const int error = errno;
        CallRenameAt(dirFd, aside.c_str(), dirFd, name.c_str(), 0);
        return error;
    }
    return RemoveTreeAt(dirFd, aside);
}

int CTreeMirror::ReplaceKeepingOld(int dirFd, const std::string& tempName, const std::string& name,
                                   const std::string& path)
{
    // The old entry is never under a name of ours: it goes where it is kept (with all that finds it
    // there again) before the new one takes its place. A kill in between leaves the place empty for the
    // next run to fill, and nothing lost. Whatever someone puts there meanwhile is theirs: the new entry
    // never takes its place.
    const auto placeNew = [&] { return RenameNoReplaceAt(dirFd, tempName.c_str(), dirFd, name.c_str()); };
    const int placed = placeNew();
    if (placed != EEXIST)
        return placed; // in place where nothing stood, or failed with the old entry untouched
    if (const int error = m_options.setAside(dirFd, name, path); error != 0 && error != ENOENT) {
        m_ledger.Fail(error, path, EOperationProblem::NotSetAside);
        return kReported;
    }
    return placeNew();
}

int CTreeMirror::Discard(int dirFd, const std::string& name, const std::string& path)
{
    if (!m_options.setAside)
        return RemoveTreeAt(dirFd, name);
    const int error = m_options.setAside(dirFd, name, path);
    if (error == 0)
        return 0;
    m_ledger.Fail(error, path, EOperationProblem::NotSetAside);
    return kReported;
}

void CTreeMirror::ApplyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy,
                                const struct stat& now, EAttributeSync attributes, const std::string& path)
{
    if (const int error = CopyMetadata(source, sourceStat, copy, now, m_bAsRoot, attributes, m_metadataKept); error != 0)
        m_ledger.Fail(error, path);
}

EAttributeSync CTreeMirror::NewEntrySync(const CWalk& walk) const
{
    // A new entry has no attributes of its own, unless its folder's default ACL gave it one.
    const bool inherits = walk.frames.empty() ? m_bParentHasDefaultAcl : walk.frames.back().bDefaultAcl;
    return inherits ? EAttributeSync::Both : EAttributeSync::SourceOnly;
}

bool CTreeMirror::IsUnchanged(const struct stat& source, const struct stat& destination) const
{
    if (source.st_size != destination.st_size)
        return false;
    const timespec& from = source.st_mtim;
    const timespec& to = destination.st_mtim;
    if (m_nTimeStepNs > 1) {
        constexpr std::int64_t kNsPerSecond = 1'000'000'000;
        const std::int64_t difference = (from.tv_sec - to.tv_sec) * kNsPerSecond + (from.tv_nsec - to.tv_nsec);
        return std::abs(difference) <= m_nTimeStepNs;
    }
    // A file system that keeps whole seconds stores no nanoseconds; compare what both have.
    return from.tv_sec == to.tv_sec && (from.tv_nsec == to.tv_nsec || from.tv_nsec == 0 || to.tv_nsec == 0);
}

void CTreeMirror::DropLeftovers(int folderFd, std::vector<std::string>* names)
{
    // Nobody will put these in place any more; they are no one's data. A plan passes them over.
    std::erase_if(*names, [this, folderFd](const std::string& name) {
        if (!m_tempNames.IsLeftover(name))
            return false;
        if (!m_options.bPlanOnly)
            RemoveTreeAt(folderFd, name);
        return true;
    });
}

void CTreeMirror::AddPending(CPendingChange change)
{
    const CMutexLock lock(m_pendingMutex);
    m_pending.push_back(std::move(change));
}

void CTreeMirror::FinishChanges()
{
    const CMutexLock lock(m_pendingMutex); // the walkers are done; the lock only says what it guards
    // Replacements first, so that nothing is removed before everything could be put in place.
    std::stable_partition(m_pending.begin(), m_pending.end(),
                          [](const CPendingChange& change) { return !change.strTempName.empty(); });
    for (const CPendingChange& change : m_pending) {
        const bool isRemoval = change.strTempName.empty();
        const bool succeeded = m_ledger.Succeeded(); // so far: a replacement that failed stops the removals
        if (!succeeded && isRemoval)
            return;
        const CFolderChange folder(m_destinationParent.Get(), change.strFolder);
        if (!succeeded) {
            // The item is not complete: drop the replacement and keep what it was to replace.
            if (folder.Error() == 0)
                RemoveTreeAt(folder.Fd(), change.strTempName);
            continue;
        }
        int error = folder.Error();
        if (error == 0)
            error = isRemoval ? Discard(folder.Fd(), change.strName, change.strPath)
                              : SwapIntoPlace(folder.Fd(), change.strTempName, change.strName, change.strPath);
        if (error != 0) {
            if (!isRemoval && folder.Error() == 0)
                RemoveTreeAt(folder.Fd(), change.strTempName);
            if (error != kReported)
                m_ledger.Fail(error, change.strPath);
            continue;
        }
        if (isRemoval)
            m_ledger.CountRemoved();
        m_ledger.Report(isRemoval ? EChange::Removed : EChange::KindChanged, change.strPath);
    }
}

void CTreeMirror::CountWritten(EChange change, const struct stat& sourceStat)
{
    m_ledger.CountPlaced(change);
    // A run counts the bytes it wrote as it writes them; a plan, the data the file holds (a sparse
    // file's holes are never written).
    if (m_options.bPlanOnly) {
        const auto allocated = static_cast<std::uint64_t>(sourceStat.st_blocks) * 512;
        m_ledger.CountBytesWritten(std::min(static_cast<std::uint64_t>(sourceStat.st_size), allocated));
    }
}
