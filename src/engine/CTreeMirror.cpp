#include "engine/CTreeMirror.h"

#include <algorithm>
#include <unordered_set>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "engine/CFolderChange.h"
#include "engine/CMirrorWriter.h"
#include "engine/CPlanRecorder.h"
#include "engine/EntryMetadata.h"
#include "engine/ExclusionRules.h"
#include "engine/FileContentCopy.h"
#include "engine/RemoveTree.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

constexpr unsigned kNewFolderMode = 0777;

// The folder a path lies in, and its own name there ("/" is "." in "/").
std::pair<std::string, std::string> SplitPath(std::string path)
{
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    if (path == "/")
        return {"/", "."};
    return {ParentFolder(path), std::string(LastPathComponent(path))};
}

// The folder at path or, where it is not there yet, the nearest one above it: where a plan's copy would go.
CFd OpenNearestFolder(std::string path, CSystemCalls& calls)
{
    CFd folder(OpenFolder(path, calls), calls);
    while (!folder.IsOpen() && errno == ENOENT && path != "/" && !path.empty()) {
        path = ParentFolder(path);
        folder.Reset(OpenFolder(path, calls));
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

} // namespace

// The folders that the names of files with several are in, each side's last one kept open for the next
// name (a folder's names come one after another). In a run the copy's folder is opened as a late change:
// it gets its mode and times back when the next one is opened, or at the end.
class CTreeMirror::CLinkFolders
{
public:
    CLinkFolders(CMirrorRun& run, int sourceBase, int destinationBase, bool change)
        : m_run(run), m_nSourceBase(sourceBase), m_nDestinationBase(destinationBase), m_bChange(change)
    {
    }

    // The descriptor of the folder below the base, or -1 with errno set.
    int Source(const std::string& relative)
    {
        if (!m_bSourceKnown || relative != m_strSource) {
            m_source.Reset(OpenFolderBelow(m_nSourceBase, relative, m_run.sourceCalls), m_run.sourceCalls);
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
                m_change.emplace(m_run.destinationCalls, m_nDestinationBase, relative);
            else if (m_nDestinationBase >= 0) // a plan's copy whose folder is still to be made has none
                m_destination.Reset(OpenFolderBelow(m_nDestinationBase, relative, m_run.destinationCalls),
                                    m_run.destinationCalls);
            m_nDestinationError = m_change ? m_change->Error() : (m_destination.IsOpen() ? 0 : errno);
            m_strDestination = relative;
            m_bDestinationKnown = true;
        }
        errno = m_nDestinationError;
        return m_change ? m_change->Fd() : m_destination.Get();
    }

private:
    CMirrorRun& m_run;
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

CTreeMirror::CTreeMirror(CCopyMonitor& monitor, CMirrorOptions options) : m_run(monitor, std::move(options))
{
    if (m_run.options.bPlanOnly)
        m_pApplier = std::make_unique<CPlanRecorder>(m_run);
    else
        m_pApplier = std::make_unique<CMirrorWriter>(m_run);
}

CMirrorResult CTreeMirror::Mirror(const std::string& sourcePath, const std::string& destinationPath)
{
    const auto [sourceFolder, sourceName] = SplitPath(sourcePath);
    const auto [destinationFolder, destinationName] = SplitPath(destinationPath);
    const std::string source = JoinPath(sourceFolder, sourceName);
    const std::string destination = JoinPath(destinationFolder, destinationName);
    m_sourceParent.Reset(OpenFolder(sourceFolder, m_run.sourceCalls), m_run.sourceCalls);
    m_strSourceParent = sourceFolder;
    const CFd& sourceDir = m_sourceParent;
    struct stat sourceStat = {};
    if (!sourceDir.IsOpen() ||
        m_run.sourceCalls.FstatAt(sourceDir.Get(), sourceName.c_str(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0) {
        m_run.ledger.Fail(errno, source);
        return m_run.ledger.TakeResult();
    }
    m_run.strSourceRoot = source;
    // A copy on a drive that cannot hold everything is read as its records say its original was.
    m_run.sourceDrive = DriveTraitsOf(sourceDir.Get(), m_run.sourceCalls);
    if (!m_run.sourceDrive.KeepsEverything()) {
        m_run.sourceRecords = CEntryRecords::Load(m_run.sourceCalls, source);
        m_run.nSourceTimeStepNs = m_run.sourceDrive.nTimeStepNs;
        m_run.ReadThroughRecords(source, &sourceStat);
    }
    if (m_pApplier->Writes()) {
        if (const int error = CreateFolderPath(destinationFolder, kNewFolderMode, m_run.destinationCalls); error != 0) {
            m_run.ledger.Fail(error, destination);
            return m_run.ledger.TakeResult();
        }
    }
    m_run.destinationParent.Reset(OpenFolder(destinationFolder, m_run.destinationCalls), m_run.destinationCalls);
    if (!m_run.destinationParent.IsOpen()) {
        // A plan's copy in a folder that is not there yet would be made whole.
        m_bParentIsNew = !m_pApplier->Writes() && errno == ENOENT;
        if (!m_bParentIsNew) {
            m_run.ledger.Fail(errno, destination);
            return m_run.ledger.TakeResult();
        }
    }
    m_run.drive = DriveTraitsOf(m_run.destinationParent.IsOpen() ? m_run.destinationParent.Get()
                                                              : OpenNearestFolder(destinationFolder, m_run.destinationCalls).Get(),
                                 m_run.destinationCalls);
    if (m_run.options.bKeepRecords && m_pApplier->Writes() && !m_run.drive.KeepsEverything())
        m_run.pRecordsOut = std::make_unique<CEntryRecords>();
    // Without them, every name of a file with several would look like a file of its own, and be linked again.
    if (m_run.drive.bKeepsHardLinks && !m_run.drive.bShowsLinkedNames)
        m_run.copyRecords = CEntryRecords::Load(m_run.destinationCalls, destination);
    // A time either side keeps more finely than the other is the same time.
    m_nTimeStepNs = std::max(m_run.drive.nTimeStepNs, m_run.sourceDrive.nTimeStepNs);
    // Extended attributes a source on such a drive could not hold are not its own to take away: a restore
    // from a stick leaves the originals' alone, whatever the drive answers when asked for a list.
    m_run.metadataKept = m_run.drive;
    m_run.metadataKept.bKeepsXattrs = m_run.drive.bKeepsXattrs && m_run.sourceDrive.bKeepsXattrs;
    m_bCountAttributesNotKept = m_run.sourceDrive.bKeepsXattrs && !m_run.drive.bKeepsXattrs;
    m_run.bParentHasDefaultAcl = HasDefaultAcl(m_run.destinationParent.Get(), m_run.destinationCalls);
    m_run.destinationCalls.FstatAt(m_run.destinationParent.Get(), destinationName.c_str(), &m_destinationRoot,
                                   AT_SYMLINK_NOFOLLOW);
    if (m_pApplier->Writes()) {
        int error = 0;
        std::vector<std::string> beside = ListFolderNames(m_run.destinationParent.Get(), &error, m_run.destinationCalls);
        DropLeftovers(m_run.destinationParent.Get(), &beside);
        m_sourceForTotals = {CFd(m_run.sourceCalls.Dup(sourceDir.Get()), m_run.sourceCalls), sourceName, sourceStat,
                             m_destinationRoot};
    }
    // A plan shares no work: its walk may have no folder of the copy open to hand over.
    if (S_ISDIR(sourceStat.st_mode))
        m_run.pPool = std::make_unique<CTaskPool>(m_pApplier->Writes(), m_run.options.bFarSide);
    if (m_sourceForTotals.folder.IsOpen())
        m_run.ledger.OfferTotals([this] { StartTotals(); });
    m_run.ledger.ShowProgress();
    const bool countedFromTheStart = m_run.ledger.TotalsStarted();

    CWalk walk(OpenLevelsPerWalk(), m_run.sourceCalls, m_run.destinationCalls);
    walk.strSourcePath = sourceFolder;
    walk.strDestinationPath = destinationFolder;
    if (const CNameMisfit misfit = NameMisfitOf(destinationName, m_run.drive); misfit.why != ENameMisfit::Fits) {
        FailMisfit(source, misfit);
        return m_run.ledger.TakeResult();
    }
    MirrorEntry(walk, {sourceDir.Get(), sourceName, source}, sourceStat,
                {m_run.destinationParent.Get(), destinationName, destination});
    Walk(walk);
    if (m_run.pPool) {
        m_run.pPool->WaitFor(m_run.walks, 0);
        m_run.pPool->WaitFor(m_run.copies, 0);
    }
    MirrorLinkGroups();
    m_pApplier->Finish(destination);
    if (m_totalsCounter.joinable()) {
        // A count asked for from the start is awaited. One asked for later (a progress window that came up
        // after its second) is of no more use once the copy is done, and what was done is the whole.
        m_bCopyDone = !countedFromTheStart;
        m_totalsCounter.join();
        m_run.ledger.EndTotals();
    }
    if (!m_run.ledger.Succeeded())
        m_run.tempNames.LeftOneBehind(); // a failed copy's temporary file may not have gone
    return m_run.ledger.TakeResult();
}

std::size_t CTreeMirror::OpenLevelsPerWalk() const
{
    constexpr std::size_t kOpenLevels = 16;
    return m_run.pPool ? std::max<std::size_t>(4, kOpenLevels / m_run.pPool->Threads()) : kOpenLevels;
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
        const CTreeTotals totals = CountTree(m_sourceForTotals);
        if (!m_bCopyDone) // a count stopped before its end says nothing; the copy's own figures stand
            m_run.ledger.SetTotals(totals.nFiles, totals.nBytes);
    });
}

CTreeTotals CTreeMirror::CountTree(const CTotalsSource& from)
{
    // The totals leave out what the walk leaves out: a cache folder left out would swell them.
    TotalsLeaveOut leftOut;
    if (const CExclusionRules* rules = m_run.options.pExclusions) {
        leftOut = [this, rules](int folderFd, const std::string& relative, const struct stat& st, bool noDump) {
            return rules->LeavesOutMarked(noDump) ||
                   rules->LeavesOutEntry(m_run.sourceCalls, folderFd, RulePathOf(relative), st);
        };
    }
    return CountTreeTotals(from.folder.Get(), from.strName, from.st, from.destinationRoot, OpenLevelsPerWalk(),
                           [this] { return m_run.ledger.CancelSeen() || m_bCopyDone; }, m_run.sourceCalls, leftOut);
}

void CTreeMirror::Walk(CWalk& walk)
{
    while (!walk.frames.empty()) {
        if (m_run.pPool && m_run.pPool->WantsWork())
            ShareOutWork(walk);
        CFolderStack::CLevel& folder = walk.sourceFolders.Top();
        if (m_run.bStopped || m_run.ledger.Cancelled()) {
            LeaveFolder(walk);
            continue;
        }
        if (folder.nNext == folder.names.size())
            ReadNextPiece(walk, folder);
        if (folder.nNext == folder.names.size()) {
            LeaveFolder(walk);
            continue;
        }
        const std::string name(folder.names[folder.nNext++]);
        const std::string sourcePath = JoinPath(walk.strSourcePath, name);
        struct stat st = {};
        bool noDump = false;
        if (m_run.sourceCalls.FstatAtMarked(folder.folder.Get(), name.c_str(), &st, &noDump) != 0) {
            m_run.ledger.Fail(errno, sourcePath);
            continue;
        }
        m_run.ReadThroughRecords(sourcePath, &st);
        if (IsLeftOut(sourcePath, S_ISDIR(st.st_mode), noDump)) {
            m_run.ledger.CountLeftOut();
            continue;
        }
        if (m_bCountAttributesNotKept &&
            m_run.sourceCalls.ListXattr(folder.folder.Get(), name.c_str(), nullptr, 0) > 0)
            m_run.ledger.CountAttributesNotKept();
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
    const bool exists = !inNewFolder && m_run.destinationCalls.FstatAt(destination.nDirFd, destination.strName.c_str(),
                                                                       &destinationStat, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && !inNewFolder && errno != ENOENT)
        return m_run.ledger.Fail(errno, destination.strPath);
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
        MirrorSpecial(walk, source, sourceStat, destination, exists ? &destinationStat : nullptr);
    }
}

bool CTreeMirror::DriveHolds(const CPlace& source, const struct stat& sourceStat)
{
    // Refused before anything is written, with the true cause: the drive's own error would say "disk
    // full" on an empty stick, or "access denied".
    if (S_ISREG(sourceStat.st_mode) && static_cast<std::uint64_t>(sourceStat.st_size) > m_run.drive.nLargestFile)
        m_run.ledger.Fail(EFBIG, source.strPath, EOperationProblem::TooLargeForDrive, LargestFileText(m_run.drive));
    else if (S_ISLNK(sourceStat.st_mode) && !m_run.drive.bKeepsSymlinks && !m_run.options.bKeepRecords)
        m_run.ledger.Fail(EPERM, source.strPath, EOperationProblem::KindNotHeld, "symbolic links");
    else if (!S_ISREG(sourceStat.st_mode) && !S_ISDIR(sourceStat.st_mode) && !S_ISLNK(sourceStat.st_mode) &&
             !m_run.drive.bKeepsSpecialFiles)
        m_run.ledger.Fail(EPERM, source.strPath, EOperationProblem::KindNotHeld, "FIFOs, sockets or devices");
    else
        return true;
    return false;
}

void CTreeMirror::FailMisfit(const std::string& sourcePath, const CNameMisfit& misfit)
{
    m_run.ledger.Fail(EINVAL, sourcePath, ProblemOf(misfit.why), misfit.strDetail);
}

void CTreeMirror::MirrorFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                             const CPlace& destination, const struct stat* destinationStat)
{
    // A drive without hard links gets each name as a file of its own.
    if (sourceStat.st_nlink > 1 && m_run.drive.bKeepsHardLinks)
        return RecordLinkName(walk, source, sourceStat, destination, destinationStat);
    // A copy that shares its file with other names, where the source's file has one name, was linked by an
    // older run: left as it is, it would stay linked to files that are no longer the same.
    const bool linkedWhereTheSourceIsNot = destinationStat != nullptr && destinationStat->st_nlink > 1;
    if (destinationStat != nullptr && S_ISREG(destinationStat->st_mode) && !linkedWhereTheSourceIsNot &&
        IsUnchanged(sourceStat, *destinationStat))
        KeepFile(source, sourceStat, destination, *destinationStat);
    else
        m_pApplier->PutFile(walk, source, sourceStat, destination, destinationStat);
}

void CTreeMirror::KeepFile(const CPlace& source, const struct stat& sourceStat, const CPlace& destination,
                           const struct stat& destinationStat)
{
    // Its time counts as the same (see IsUnchanged): the rest is set only.
    struct stat now = destinationStat;
    now.st_mtim = sourceStat.st_mtim;
    m_pApplier->KeepEntry(source, sourceStat, destination, now);
    m_run.Record(source.strPath, sourceStat);
    m_run.ledger.FileKept(source.strPath);
}

void CTreeMirror::RecordLinkName(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                                 const CPlace& destination, const struct stat* destinationStat)
{
    // Which copy the names of a file share is decided once every name is known: a decision taken as the
    // walkers meet them would depend on their order, and a plan would then not be what the run does. Only
    // a name whose copy is unchanged and has as many names as the source's file is kept at once (what an
    // unchanged tree holds): whether a name is, depends on that name alone.
    struct stat copyIdentity = {};
    if (destinationStat != nullptr) {
        copyIdentity = *destinationStat;
        m_run.ReadCopyIdentity(source.strPath, &copyIdentity);
    }
    const bool keptNow = destinationStat != nullptr && S_ISREG(destinationStat->st_mode) &&
                         copyIdentity.st_nlink == sourceStat.st_nlink && IsUnchanged(sourceStat, *destinationStat);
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
    CLinkGroup::CKept& kept = group.kept[{copyIdentity.st_dev, copyIdentity.st_ino}];
    if (kept.nNames++ == 0 || name.strPath < kept.first.strPath) {
        kept.first = std::move(name);
        kept.firstIdentity = {destinationStat->st_dev, destinationStat->st_ino};
    }
}

bool CTreeMirror::IsLinkedTo(const CLinkedCopy& copy, const struct stat* nameStat)
{
    return nameStat != nullptr && IsSameEntry(*nameStat, copy.identity);
}

void CTreeMirror::MirrorLinkGroups()
{
    CLinkFolders folders(m_run, m_sourceParent.Get(), m_run.destinationParent.IsOpen() ? m_run.destinationParent.Get() : -1,
                         m_pApplier->Writes());
    const CMutexLock lock(m_linkGroupsMutex); // the walkers are done; the lock only says what it guards
    for (auto& [identity, group] : m_linkGroups) {
        if (m_run.bStopped || m_run.ledger.Cancelled())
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
    if (sourceFolder < 0 ||
        m_run.sourceCalls.FstatAt(sourceFolder, name.SourceName().c_str(), &found.source, AT_SYMLINK_NOFOLLOW) != 0)
        found.nSourceError = errno;
    else
        m_run.ReadThroughRecords(JoinPath(m_strSourceParent, JoinPath(name.strSourceFolder, name.SourceName())), &found.source);
    // A plan's folder still to be made is not there: nothing stands at the name.
    const int folder = folders.Destination(name.strFolder);
    found.bExists = folder >= 0 && m_run.destinationCalls.FstatAt(folder, name.strName.c_str(), &found.destination,
                                                                  AT_SYMLINK_NOFOLLOW) == 0;
    return found;
}

std::optional<CLinkedCopy> CTreeMirror::KeptAsTheWalkMetIt(const CLinkGroup& group)
{
    // The one most names share, the first in path order among equals.
    std::optional<CLinkedCopy> copy;
    const CLinkGroup::CKept* best = nullptr;
    for (const auto& named : group.kept) {
        const CLinkGroup::CKept& kept = named.second;
        if (best == nullptr || kept.nNames > best->nNames ||
            (kept.nNames == best->nNames && kept.first.strPath < best->first.strPath)) {
            best = &kept;
            struct stat st = {};
            st.st_dev = kept.firstIdentity.first;
            st.st_ino = kept.firstIdentity.second;
            copy = CLinkedCopy{kept.first.strFolder, kept.first.strName, st};
        }
    }
    return copy;
}

std::optional<CLinkedCopy> CTreeMirror::SharedByMostNames(const std::vector<CLinkName>& names,
                                                           const std::vector<CFoundName>& found,
                                                           std::size_t* keptHere) const
{
    std::map<std::pair<dev_t, ino_t>, int> sharing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const CFoundName& at = found[i];
        if (at.nSourceError != 0 || !at.bExists || !S_ISREG(at.destination.st_mode) ||
            !IsUnchanged(at.source, at.destination))
            continue;
        const int count = ++sharing[{at.destination.st_dev, at.destination.st_ino}];
        if (*keptHere == names.size() ||
            count > sharing[{found[*keptHere].destination.st_dev, found[*keptHere].destination.st_ino}])
            *keptHere = i;
    }
    if (*keptHere == names.size())
        return std::nullopt;
    return CLinkedCopy{names[*keptHere].strFolder, names[*keptHere].strName, found[*keptHere].destination};
}

void CTreeMirror::MirrorLinkGroup(const std::pair<dev_t, ino_t>& identity, const CLinkGroup& group,
                                  CLinkFolders& folders)
{
    const std::vector<CLinkName>& names = group.waiting;
    std::vector<CFoundName> found;
    for (const CLinkName& name : names)
        found.push_back(LookUpLinkName(name, folders));
    // The copy they share: one kept as the walk met it; else the unchanged one that most of the others
    // share already, kept at its name; else a new one for the first name.
    std::size_t keptHere = names.size();
    std::optional<CLinkedCopy> copy = KeptAsTheWalkMetIt(group);
    if (!copy)
        copy = SharedByMostNames(names, found, &keptHere);
    for (std::size_t i = 0; i < names.size() && !m_run.ledger.Cancelled(); ++i) {
        const CLinkName& name = names[i];
        const CFoundName& at = found[i];
        const std::string sourcePath = JoinPath(m_strSourceParent, JoinPath(name.strSourceFolder, name.SourceName()));
        if (at.nSourceError != 0) {
            m_run.ledger.Fail(at.nSourceError, sourcePath);
            continue;
        }
        if (at.source.st_dev != identity.first || at.source.st_ino != identity.second) {
            m_run.ledger.Fail(EAGAIN, sourcePath, EOperationProblem::ChangedWhileCopied); // another file has the name now
            continue;
        }
        // The folders it is in are reached one at a time, never through a link; the copy's folder keeps its
        // times, given it when the walk left it.
        const int sourceFolder = folders.Source(name.strSourceFolder);
        const int folder = folders.Destination(name.strFolder);
        if (m_pApplier->Writes() && folder < 0) {
            m_run.ledger.Fail(errno, name.strPath);
            continue;
        }
        const CPlace source{sourceFolder, name.SourceName(), sourcePath};
        const CPlace destination{folder, name.strName, name.strPath};
        const struct stat* destinationStat = at.bExists ? &at.destination : nullptr;
        if (i == keptHere) {
            KeepFile(source, at.source, destination, at.destination);
        } else if (copy && (IsLinkedTo(*copy, destinationStat) ||
                            m_pApplier->LinkName(name.strFolder, *copy, destination, destinationStat))) {
            // Where the copy's drive cannot show which names are one file, its records say so for each.
            m_run.Record(sourcePath, at.source);
            m_run.ledger.FileDone(sourcePath);
        } else if (auto placed =
                       m_pApplier->PutLinkedFile(source, at.source, destination, destinationStat, name.strFolder)) {
            if (!copy) // one that could not be linked is a copy of its own, the others still share theirs
                copy = std::move(placed);
        }
    }
}

void CTreeMirror::EnterFolder(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                              const CPlace& destination, bool destinationIsFolder, bool destinationExists)
{
    m_pApplier->SendFiles(walk); // the files of the folder above are copied while the walk goes down
    if (!walk.frames.empty() && IsSameEntry(sourceStat, m_destinationRoot))
        return m_run.ledger.Fail(ELOOP, source.strPath, EOperationProblem::ReachesTheCopy);
    if (walk.LeadsBack(sourceStat))
        return m_run.ledger.Fail(ELOOP, source.strPath, EOperationProblem::LeadsBackIntoItself);
    CFd from(OpenFolderAt(source.nDirFd, source.strName, m_run.sourceCalls), m_run.sourceCalls);
    struct stat fromStat = {};
    if (!from.IsOpen() || m_run.sourceCalls.Fstat(from.Get(), &fromStat) != 0)
        return m_run.ledger.Fail(errno, source.strPath);
    m_run.ReadThroughRecords(source.strPath, &fromStat);
    // A large folder is read a piece at a time, unless the copy's drive needs every name at once to find
    // those it cannot hold.
    const bool inPieces = NamesFitAsTheyAre() && !FoldsCase();
    CFirstPiece piece;
    const int error =
        ReadFirstPiece(from.Get(), static_cast<std::uint64_t>(fromStat.st_size),
                       inPieces ? CFolderReading::kPieceNames : SIZE_MAX, destinationIsFolder && !FoldsCase(), &piece,
                       m_run.sourceCalls);
    // Only a folder that lists a cache tag (or could not be listed whole yet) is looked into for one.
    if (!walk.frames.empty() && m_run.options.pExclusions != nullptr &&
        (error != 0 || !piece.bWhole || piece.names.Holds(CExclusionRules::kCacheDirTag)) &&
        m_run.options.pExclusions->LeavesOutFolder(m_run.sourceCalls, from.Get()))
        return m_run.ledger.CountLeftOut();
    if (error != 0)
        m_run.ledger.Fail(error, source.strPath);
    DropSourceLeftovers(&piece.names);

    // A folder of the copy is gone into as it is; in place of anything else a new one is made, under a
    // temporary name until the item is complete. A plan makes none and goes on below it with no folder
    // of the copy open.
    const bool isNew = !destinationIsFolder;
    const std::string realName = destinationIsFolder || !destinationExists ? destination.strName : m_run.tempNames.Next();
    CFd to;
    struct stat toStat = {};
    if (!m_pApplier->OpenFolder(destination, isNew, destinationExists, realName, &to, &toStat))
        return;
    if (walk.frames.empty())
        m_destinationRoot = toStat;
    const std::optional<bool> hasDefaultAcl =
        isNew ? std::optional<bool>(to.IsOpen() && HasDefaultAcl(to.Get(), m_run.destinationCalls)) : std::nullopt;

    walk.frames.push_back({walk.strSourcePath.size(), walk.strDestinationPath.size(), walk.strRelative.size(), isNew,
                           to.IsOpen(), toStat, destinationExists && isNew ? destination.strName : std::string(),
                           hasDefaultAcl, std::make_shared<CFolderWork>()});
    walk.strSourcePath = source.strPath;
    walk.strDestinationPath = destination.strPath;
    walk.strRelative = JoinPath(walk.strRelative, realName);
    const std::set<std::string> spared = LeaveOutMisfits(source.strPath, to.IsOpen() ? to.Get() : -1, piece.names);
    // What could not be listed is never judged stale; a folder read in pieces is, once its last is in.
    if (destinationIsFolder && error == 0 && piece.bWhole)
        FindStaleEntries(walk, to.Get(), *piece.pReading, spared, &piece.names);
    walk.sourceFolders.Push(std::move(from), fromStat, std::move(piece.names),
                            piece.bWhole ? nullptr : std::move(piece.pReading));
    if (to.IsOpen())
        walk.destinationFolders.Push(std::move(to), toStat);
}

void CTreeMirror::ReadNextPiece(CWalk& walk, CFolderStack::CLevel& folder)
{
    // A piece may hold nothing but leftovers.
    while (folder.nNext == folder.names.size() && folder.pReading) {
        const std::shared_ptr<CFolderReading> reading = folder.pReading; // kept for the copy's entries
        bool last = false;
        if (const int error = folder.ReadNextPiece(&last); error != 0)
            m_run.ledger.Fail(error, walk.strSourcePath);
        DropSourceLeftovers(&folder.names);
        // The walks that share the folder read its pieces in turn; the one that reads the last judges the
        // copy's entries, with every source name noted.
        const CFolderFrame& frame = walk.frames.back();
        if (last && !frame.bNew && frame.bCopyOpen)
            FindStaleEntries(walk, walk.destinationFolders.Top().folder.Get(), *reading, {}, nullptr);
    }
}

void CTreeMirror::DropSourceLeftovers(CNameList* names) const
{
    if (!m_run.options.bLeaveOutLeftovers)
        return;
    names->RemoveIf([this](std::string_view name) {
        return m_run.tempNames.IsLeftover(name);
    });
}

bool CTreeMirror::NamesFitAsTheyAre() const
{
    return !m_run.drive.bFoldsCase && !m_run.drive.bRefusesWindowsCharacters &&
           !m_run.drive.bRefusesTrailingDotOrSpace && !m_run.drive.bRefusesReservedNames &&
           m_run.drive.nLongestName >= 255 && !m_run.drive.bNameLengthInUtf16;
}

bool CTreeMirror::FoldsCase() const
{
    return m_run.drive.bFoldsCase || m_run.sourceDrive.bFoldsCase;
}

std::set<std::string> CTreeMirror::LeaveOutMisfits(const std::string& sourceFolderPath, int copyFd,
                                                    CNameList& sourceNames)
{
    std::set<std::string> spared;
    if (NamesFitAsTheyAre())
        return spared;
    sourceNames.Sort(); // which of a name's case twins is copied must not depend on the order of the listing
    std::optional<std::set<std::string>> copyNames;
    const auto copyHas = [&](std::string_view name) {
        if (!copyNames) {
            copyNames.emplace();
            if (copyFd >= 0)
                ForEachFolderName(copyFd, [&copyNames](const char* listed) { copyNames->insert(listed); },
                                  m_run.destinationCalls);
        }
        return copyNames->count(std::string(name)) != 0;
    };
    const std::vector<CNameMisfit> misfits = FindNameMisfits(sourceNames, m_run.drive, copyHas);
    if (misfits.empty())
        return spared;
    std::set<std::string> leftOut;
    for (const CNameMisfit& misfit : misfits) {
        FailMisfit(JoinPath(sourceFolderPath, misfit.strName), misfit);
        leftOut.insert(misfit.strName);
        // What another program may have stored for it is not stale: its source is there.
        if (std::string altered = AlteredName(misfit.strName, m_run.drive); !altered.empty())
            spared.insert(std::move(altered));
    }
    sourceNames.RemoveIf([&leftOut](std::string_view name) { return leftOut.count(std::string(name)) != 0; });
    return spared;
}

void CTreeMirror::FindStaleEntries(CWalk& walk, int copyFd, const CFolderReading& source,
                                   const std::set<std::string>& spared, const CNameList* wholeSource)
{
    // The copy's names are looked up among the source's as they are read, never kept: a folder of a
    // million entries would hold every name once more. A drive that folds case finds an entry under any
    // case of its name, and a name it altered under the altered name: neither is stale. Such a folder was
    // read whole.
    const bool foldsCase = FoldsCase();
    std::unordered_set<std::string> folded;
    if (foldsCase) {
        wholeSource->ForEach([&folded](std::string_view name) { folded.insert(FoldCase(name)); });
        for (const std::string& name : spared)
            folded.insert(FoldCase(name));
    }
    // A source on such a drive (a restore from a stick) could not hold some names the copy has: those
    // entries were never in it, and are not stale either. What this run is writing in the folder as it is
    // listed is not stale.
    const auto inSource = [&](const char* name) {
        if (!m_run.sourceDrive.KeepsEverything() && NameMisfitOf(name, m_run.sourceDrive).why != ENameMisfit::Fits)
            return true;
        if (foldsCase)
            return folded.count(FoldCase(name)) != 0;
        return source.Noted().Holds(name) || spared.count(name) != 0 || m_run.tempNames.IsOwn(name);
    };
    std::vector<std::string> stale;
    const int error = ForEachFolderName(
        copyFd,
        [&](const char* name) {
            if (!inSource(name))
                stale.emplace_back(name);
        },
        m_run.destinationCalls);
    if (error != 0)
        return m_run.ledger.Fail(error, walk.strDestinationPath); // what cannot be listed is never judged stale
    DropLeftovers(copyFd, &stale);
    LeaveOutExcluded(walk, copyFd, &stale);
    for (const std::string& name : stale) {
        struct stat st = {};
        if (m_run.options.trashRelation &&
            m_run.destinationCalls.FstatAt(copyFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && TrashRelationOf(st) != ETrashRelation::None)
            continue;
        m_pApplier->RemoveStale(walk, copyFd, name);
    }
}

bool CTreeMirror::IsLeftOut(const std::string& sourcePath, bool isFolder, bool noDump) const
{
    const CExclusionRules* rules = m_run.options.pExclusions;
    return sourcePath.size() > m_run.strSourceRoot.size() && rules != nullptr &&
           (rules->LeavesOutMarked(noDump) ||
            (rules->HasPatterns() && LeavesOutBelowRoot(sourcePath.substr(m_run.strSourceRoot.size() + 1), isFolder)));
}

bool CTreeMirror::LeavesOutBelowRoot(const std::string& relative, bool isFolder) const
{
    const CExclusionRules* rules = m_run.options.pExclusions;
    return rules != nullptr && rules->HasPatterns() && rules->LeavesOut(RulePathOf(relative), isFolder);
}

std::string CTreeMirror::RulePathOf(const std::string& relative) const
{
    const std::string& below = m_run.options.strRootBelowItem;
    return below.empty() ? relative : JoinPath(below, relative);
}

void CTreeMirror::LeaveOutExcluded(const CWalk& walk, int copyFd, std::vector<std::string>* stale)
{
    const CExclusionRules* rules = m_run.options.pExclusions;
    if (rules == nullptr)
        return;
    // An entry of the copy the rules leave out is kept whether or not its source is there: a rule added
    // since it was copied must not delete it.
    std::erase_if(*stale, [&](const std::string& name) {
        struct stat st = {};
        if (m_run.destinationCalls.FstatAt(copyFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const std::string sourcePath = JoinPath(walk.strSourcePath, name);
        const bool leftOut = rules->LeavesOutEntry(m_run.destinationCalls, copyFd,
                                                   RulePathOf(sourcePath.substr(m_run.strSourceRoot.size() + 1)), st);
        if (leftOut)
            m_run.ledger.CountLeftOut();
        return leftOut;
    });
}

void CTreeMirror::ShareOutWork(CWalk& walk)
{
    // The largest piece there is to give: the second half of what is left in the shallowest folder that
    // is still open. Entries left in a folder above the walk's own are branches of their own, worth
    // handing over even when few; in the walk's own folder only many entries are worth the hand-over.
    constexpr std::size_t kEntriesWorthHandingOver = 256;
    // Folders with fewer than two entries left never have more, unless pieces of them are still to be
    // read: the search starts below them, so a deep tree is not searched from the top at every entry.
    for (std::size_t depth = walk.nShareFrom; depth < walk.frames.size(); ++depth) {
        CFolderStack::CLevel& source = walk.sourceFolders.At(depth);
        CFolderStack::CLevel& destination = walk.destinationFolders.At(depth);
        const std::size_t left = source.names.size() - source.nNext;
        if (left < 2 && depth == walk.nShareFrom && !source.pReading)
            ++walk.nShareFrom;
        const bool deepest = depth + 1 == walk.frames.size();
        if (left < (deepest ? kEntriesWorthHandingOver : 2) || !source.folder.IsOpen() || !destination.folder.IsOpen())
            continue;
        auto part = std::make_shared<CWalk>(OpenLevelsPerWalk(), m_run.sourceCalls, m_run.destinationCalls);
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
        part->sourceFolders.Push(CFd(m_run.sourceCalls.Dup(source.folder.Get()), m_run.sourceCalls), source.st,
                                 std::move(names), source.pReading);
        part->destinationFolders.Push(CFd(m_run.destinationCalls.Dup(destination.folder.Get()), m_run.destinationCalls),
                                      destination.st);
        m_run.pPool->Submit(m_run.walks, [this, part] { Walk(*part); });
        return;
    }
}

ETrashRelation CTreeMirror::TrashRelationOf(const struct stat& folder) const
{
    return m_run.options.trashRelation ? m_run.options.trashRelation(folder) : ETrashRelation::None;
}

void CTreeMirror::LeaveFolder(CWalk& walk)
{
    m_pApplier->SendFiles(walk);
    const CFolderFrame frame = std::move(walk.frames.back());
    walk.frames.pop_back();
    walk.nShareFrom = std::min(walk.nShareFrom, walk.frames.size()); // a folder entered next may have many
    if (frame.bPart) {
        // The folder is finished by the walk that went into it, once every part is done.
        if (--frame.pWork->nOpen == 0)
            frame.pWork->finish();
    } else {
        m_pApplier->CompleteFolder(walk, frame);
    }
    const int sourceError = walk.sourceFolders.Pop();
    // A plan opened no folder of the copy for one it would make.
    const int destinationError = frame.bCopyOpen ? walk.destinationFolders.Pop() : 0;
    if ((sourceError != 0 || destinationError != 0) && !m_run.bStopped) {
        // A folder above was moved away while the walk was below it; nothing more can be reached safely.
        m_run.bStopped = true;
        if (sourceError != 0)
            m_run.ledger.Fail(sourceError, ParentFolder(walk.strSourcePath));
        else
            m_run.ledger.Fail(destinationError, ParentFolder(walk.strDestinationPath));
    }
    walk.strSourcePath.resize(frame.nParentSourceLength);
    walk.strDestinationPath.resize(frame.nParentDestinationLength);
    walk.strRelative.resize(frame.nParentRelativeLength);
}

void CTreeMirror::MirrorSpecial(CWalk& walk, const CPlace& source, const struct stat& sourceStat,
                                const CPlace& destination, const struct stat* destinationStat)
{
    std::string target;
    if (S_ISLNK(sourceStat.st_mode)) {
        int error = 0;
        target = SourceLinkTarget(source, &error);
        if (error != 0)
            return m_run.ledger.Fail(error, source.strPath);
        if (destinationStat != nullptr && HoldsLink(destination, *destinationStat, target)) {
            // The same link: kept, with the source's owner and times.
            m_pApplier->KeepEntry(source, sourceStat, destination, *destinationStat);
            m_run.Record(source.strPath, sourceStat, target);
            return;
        }
    }
    m_pApplier->PutSpecial(walk, source, sourceStat, destination, destinationStat, target);
}

std::string CTreeMirror::SourceLinkTarget(const CPlace& source, int* error) const
{
    std::string target;
    struct stat onDrive = {};
    if (!m_run.sourceRecords.empty() &&
        m_run.sourceCalls.FstatAt(source.nDirFd, source.strName.c_str(), &onDrive, AT_SYMLINK_NOFOLLOW) == 0 &&
        m_run.sourceRecords.Apply(m_run.RelativeToItem(source.strPath), &onDrive, &target, m_run.nSourceTimeStepNs) &&
        S_ISLNK(onDrive.st_mode)) {
        *error = 0;
        return target;
    }
    return ReadLinkAt(source.nDirFd, source.strName, error, m_run.sourceCalls);
}

bool CTreeMirror::HoldsLink(const CPlace& destination, const struct stat& destinationStat, const std::string& target)
{
    int error = 0;
    if (S_ISLNK(destinationStat.st_mode))
        return ReadLinkAt(destination.nDirFd, destination.strName, &error, m_run.destinationCalls) == target &&
               error == 0;
    // A drive without links holds a file with the target in the link's place.
    if (m_run.drive.bKeepsSymlinks || !S_ISREG(destinationStat.st_mode) ||
        destinationStat.st_size != static_cast<off_t>(target.size()))
        return false;
    CSystemCalls& calls = m_run.destinationCalls;
    const CFd standIn(
        calls.OpenAt(destination.nDirFd, destination.strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0), calls);
    std::string held(target.size(), '\0');
    return standIn.IsOpen() &&
           calls.Pread(standIn.Get(), held.data(), held.size(), 0) == static_cast<ssize_t>(held.size()) &&
           held == target;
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
        if (!m_run.tempNames.IsLeftover(name))
            return false;
        m_pApplier->DropLeftover(folderFd, name);
        return true;
    });
}

