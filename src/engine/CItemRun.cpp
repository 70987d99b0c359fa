#include "engine/CItemRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "engine/CopyDrive.h"
#include "engine/FileOperationError.h"
#include "engine/ItemOverlap.h"
#include "engine/HostKeyText.h"
#include "engine/ItemProblemText.h"
#include "engine/CVersionRun.h"
#include "engine/VersionHistory.h"
#include "engine/VersionKeeping.h"
#include "engine/TrashDisposal.h"
#include "engine/VersionDisposal.h"
#include "platform/CFd.h"
#include "platform/CTrashBin.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/NameList.h"
#include "platform/Paths.h"
#include "platform/RemoteLocation.h"
#include "platform/Trash.h"
#include "store/CZephyrcaskDoc.h"

namespace {

// Whether a plan replaces or removes anything: what would be lost without a Trash.
struct CLossFinder final : CChangeSink
{
    bool bLoses = false;
    void OnChange(EChange change, const std::string&) override { bLoses = bLoses || change != EChange::Created; }
};

// A path of either side of a row as the person knows it: an entry on another machine named with the machine.
std::string ShownPath(const CRunSide& from, const CRunSide& to, const std::string& path)
{
    return to.Shown(from.Shown(path));
}

// Tells changes on, each path as the person knows it.
class CShownChanges final : public CChangeSink
{
public:
    CShownChanges(CChangeSink& changes, const CRunSide& from, const CRunSide& to) : m_changes(changes), m_from(from), m_to(to) {}
    void OnChange(EChange change, const std::string& path) override { m_changes.OnChange(change, ShownPath(m_from, m_to, path)); }

private:
    CChangeSink& m_changes;
    const CRunSide& m_from;
    const CRunSide& m_to;
};

// The problems of a copy, each naming its entry as the person knows it.
void ShowPaths(const CRunSide& from, const CRunSide& to, CMirrorResult* result)
{
    for (CFileOperationError& error : result->errors)
        error.strPath = ShownPath(from, to, error.strPath);
}

// Whether an item failed for its connection to another machine: one that could not be made, or dropped.
bool IsOfAConnection(const CRunReport& why)
{
    return why.reason == ERunReason::MachineUnreachable ||
           (why.reason == ERunReason::CopyFailed &&
            std::any_of(why.errors.begin(), why.errors.end(),
                        [](const CFileOperationError& error) { return error.nError == ENOTCONN; }));
}

bool IsEmptyFolder(const CRunSide& side, const std::string& path)
{
    const CFd folder(OpenFolder(path, *side.pCalls), *side.pCalls);
    CNameList first; // one name tells; a folder of a million is not read whole for it
    bool ended = false;
    return folder.IsOpen() && ReadMoreNames(folder.Get(), 1, &first, &ended, *side.pCalls) == 0 && first.empty();
}

} // namespace

CItemRun::CItemRun(CRunHost& host, CZephyrcaskDoc& doc, const std::vector<CProfileItem>& rows)
    : m_host(host), m_doc(doc), m_rows(rows)
{
}

void CItemRun::RunBackup()
{
    m_kind = ERunKind::Backup;
    if (!Start())
        return;
    CopyRows();
    Finish(ERunKind::Backup);
    m_host.SetStage(ERunStage::Ready);
}

void CItemRun::RunRestore()
{
    m_kind = ERunKind::Restore;
    CRunQuestion warning = Question(EQuestion::RestoreWarning);
    warning.bToTrash = m_bUseTrash;
    warning.walkPlan = [this](CPlanReceiver& receiver) { Plan(ERunKind::Restore, receiver); };
    if (!m_host.Ask(warning))
        return;
    if (!Start())
        return;
    CopyRows();
    Finish(ERunKind::Restore);
}

void CItemRun::Plan(ERunKind kind, CPlanReceiver& receiver)
{
    m_kind = kind;
    FindSharedCopies();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const CTarget target = TargetOf(static_cast<int>(row));
        CItemPlan plan;
        plan.nRow = static_cast<int>(row);
        plan.strFrom = m_rows[row].strFrom;
        plan.strTo = m_rows[row].strTo;
        plan.outcome = target.refusal;
        if (target.refusal != EItemOutcome::Copied)
            plan.strReason = ItemProblemLines(target.why).front();
        receiver.OnItemStart(plan);
        if (target.refusal == EItemOutcome::Copied) {
            const CMirrorResult result = PlanTarget(target, &receiver);
            plan.counts = result.counts;
            plan.problems = ItemProblemLines(CopyReport(static_cast<int>(row), result));
        }
        receiver.OnItemPlanned(plan);
    }
}

CMirrorOptions CItemRun::MirrorOptionsOf(const CTarget& target) const
{
    CMirrorOptions options;
    options.bKeepRecords = m_kind == ERunKind::Backup;
    options.pExclusions = m_pExclusions;
    options.strRootBelowItem = target.strBelowItem;
    options.pSourceCalls = target.fromSide.pCalls;
    options.pDestinationCalls = target.toSide.pCalls;
    // No syncfs reaches another machine's drive: each file is flushed there before it takes its name.
    options.bFlushEachFile = target.toSide.bRemote;
    options.bFarSide = target.fromSide.bRemote || target.toSide.bRemote;
    return options;
}

CMirrorResult CItemRun::PlanTarget(const CTarget& target, CChangeSink* changes)
{
    CMirrorOptions options = MirrorOptionsOf(target);
    options.bPlanOnly = true;
    options.bCountSetAside = m_kind == ERunKind::Backup && m_keeping.has_value();
    std::optional<CShownChanges> shown;
    if (changes != nullptr)
        options.pChanges = &shown.emplace(*changes, target.fromSide, target.toSide);
    CMirrorResult result;
    m_host.PerformFileOperation([&](CCopyMonitor& monitor) {
        result = CTreeMirror(monitor, options).Mirror(target.from.strPath, target.strTo);
    });
    ShowPaths(target.fromSide, target.toSide, &result);
    return result;
}

bool CItemRun::Start()
{
    // Two steps for each item fill the bar, however many items there are.
    m_nSteps = 0;
    m_host.SetProgress(0, 2 * static_cast<int>(m_rows.size()));
    if (m_rows.empty()) {
        m_host.Tell(Report(ERunReason::EmptyProfile));
        return false;
    }
    if (!m_host.HasOpenProfile()) {
        m_host.Tell(Report(ERunReason::NoProfileOpen));
        return false;
    }
    return true;
}

void CItemRun::CopyRows()
{
    m_nFiles = 0;
    m_nFolders = 0;
    m_summary = {};
    m_failures.clear();
    const auto started = std::chrono::steady_clock::now();
    m_bCancelled = false;
    FindSharedCopies();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (!m_bCancelled) {
            CopyItem(static_cast<int>(row));
            continue;
        }
        // The items after a cancel are not started; the log tells that they were not copied.
        RecordFailure(static_cast<int>(row), Report(ERunReason::CancelledBefore, static_cast<int>(row)));
        m_host.OnItemDone(static_cast<int>(row), EItemOutcome::Skipped, {});
    }
    m_summary.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void CItemRun::SetAskAboutMachines(bool ask)
{
    if (!ask) {
        m_sides.AskPerson(nullptr);
        return;
    }
    m_sides.AskPerson([this](const CResolvedHost& host, const CHostKeyCheck& check) {
        CRunQuestion trust = Question(EQuestion::TrustHostKey);
        trust.strHostKey = TrustHostKeyQuestion(host, check);
        return m_host.Ask(trust);
    });
}

bool CItemRun::FindSides(int row, CTarget* target)
{
    const CProfileItem& item = m_rows[static_cast<std::size_t>(row)];
    std::string problem;
    std::optional<CRunSide> from;
    std::optional<CRunSide> to;
    const auto find = [&] {
        from = m_sides.SideOf(item.strFrom, &problem);
        to = from ? m_sides.SideOf(item.strTo, &problem) : std::nullopt;
    };
    // Reaching another machine may take seconds (one that does not answer, a password typed): a window
    // goes on painting meanwhile.
    if (LooksRemote(item.strFrom) || LooksRemote(item.strTo))
        m_host.PerformFileOperation([&](CCopyMonitor&) { find(); });
    else
        find();
    if (!to) {
        target->refusal = EItemOutcome::Refused;
        // A key the person did not trust is their own answer: neither told back nor tried again.
        const bool declined = m_sides.IsDistrusted(item.strFrom) || m_sides.IsDistrusted(item.strTo);
        target->why = Report(declined ? ERunReason::Declined : ERunReason::MachineUnreachable, row);
        target->why.strProblem = problem;
        return false;
    }
    target->fromSide = std::move(*from);
    target->toSide = std::move(*to);
    return true;
}

CItemRun::CTarget CItemRun::TargetOf(int row)
{
    CTarget target;
    if (static_cast<std::size_t>(row) < m_belowItems.size())
        target.strBelowItem = m_belowItems[static_cast<std::size_t>(row)];
    if (!FindSides(row, &target))
        return target;
    target.from = LookUpRoot(target.fromSide.strPath, *target.fromSide.pCalls);
    if (target.from.kind == ERootKind::Missing || target.from.kind == ERootKind::BrokenLink) {
        target.refusal = EItemOutcome::NotFound;
        target.why = Report(ERunReason::SourceNotFound, row);
        return target;
    }
    if (row < static_cast<int>(m_sharedWith.size()) && m_sharedWith[row] >= 0) {
        const int earlierRow = m_sharedWith[row];
        target.refusal = EItemOutcome::Refused;
        target.why = Report(ERunReason::SharedCopy, row);
        target.why.strEarlierItem = FromPathOf(earlierRow);
        target.why.strEarlierCopy = ToPathOf(earlierRow);
        return target;
    }
    // A link at the to path is followed to an entry of the source's kind; one that leads elsewhere is
    // itself the entry in the way.
    const std::string& destination = target.toSide.strPath;
    target.existing = LookUpRoot(destination, *target.toSide.pCalls);
    target.strTo = target.existing.kind == target.from.kind ? target.existing.strPath : destination;
    // Paths on two machines never overlap; the drive checks are of drives this machine mounts.
    if (target.fromSide.bRemote || target.toSide.bRemote)
        return target;
    if (const EOverlap overlap = FindOverlap(target.from.strPath, target.strTo); overlap != EOverlap::None) {
        target.refusal = EItemOutcome::Refused;
        target.why = Report(ERunReason::Overlap, row);
        target.why.overlap = overlap;
        return target;
    }
    // A restore writes to the originals' own disk; a backup's copy may be on a drive that is not there.
    if (m_kind == ERunKind::Backup) {
        target.drive = CheckCopyDrive(target.strTo).verdict;
        if (target.drive == EDriveCheck::Other) {
            target.refusal = EItemOutcome::Refused;
            target.why = Report(ERunReason::DriveElsewhere, row);
            target.why.strFolder = ParentFolder(target.strTo);
        }
    }
    return target;
}

void CItemRun::CopyItem(int row)
{
    CTarget target = TargetOf(row);
    if (target.refusal == EItemOutcome::NotFound) {
        m_host.Tell(target.why);
        RecordFailure(row, target.why);
        m_host.OnItemDone(row, EItemOutcome::NotFound, {});
        return;
    }
    m_host.SetStage(ERunStage::Copying);
    Step();
    CMirrorCounts counts;
    CRunReport why;
    const EItemOutcome outcome = CopyReaching(row, &target, &counts, &why);
    // What the person answered or did themselves is not told back to them.
    if (outcome != EItemOutcome::Copied && why.reason != ERunReason::Declined && why.reason != ERunReason::Cancelled &&
        why.reason != ERunReason::FolderNotThere)
        m_host.Tell(why);
    if (outcome != EItemOutcome::Copied)
        RecordFailure(row, why);
    m_summary.counts += counts;
    if (m_bCancelled) {
        m_host.OnItemDone(row, outcome, counts);
        return; // the bar stays where the cancel stopped it
    }
    m_host.SetStage(ERunStage::Saving);
    // Only what was really copied is counted.
    if (outcome == EItemOutcome::Copied)
        ++(target.from.kind == ERootKind::Folder ? m_nFolders : m_nFiles);
    Step();
    m_host.OnItemDone(row, outcome, counts);
}

EItemOutcome CItemRun::CopyFoundItem(int row, const CTarget& target, CMirrorCounts* counts, CRunReport* why)
{
    // What a person declined stays as it was; the log still tells that the item was not copied.
    const auto declined = [&](EItemOutcome outcome) {
        *why = Report(ERunReason::Declined, row);
        return outcome;
    };
    const CRootEntry& from = target.from;
    const std::string& source = m_rows[static_cast<std::size_t>(row)].strFrom;
    if (target.existing.kind != ERootKind::Missing && target.existing.kind != from.kind) {
        CRunQuestion replace = Question(EQuestion::ReplaceKind);
        replace.clash = {source, from.kind, target.strTo, target.existing.kind};
        if (!m_host.Ask(replace))
            return declined(EItemOutcome::Refused);
    }
    // An empty source with a full copy is what an unmounted drive looks like: ask before emptying.
    if (from.kind == ERootKind::Folder && IsEmptyFolder(target.fromSide, from.strPath) &&
        target.existing.kind == ERootKind::Folder && !IsEmptyFolder(target.toSide, target.strTo)) {
        CRunQuestion empty = Question(EQuestion::EmptyFolder);
        empty.strSource = source;
        empty.strDestination = m_rows[static_cast<std::size_t>(row)].strTo;
        if (!m_host.Ask(empty))
            return declined(EItemOutcome::Skipped);
    }
    if (target.drive == EDriveCheck::FolderMissing) {
        CRunQuestion create = Question(EQuestion::CreateFolder);
        create.strFolder = ParentFolder(target.strTo);
        if (!m_host.Ask(create)) {
            *why = Report(ERunReason::FolderNotThere, row);
            why->strFolder = create.strFolder;
            return EItemOutcome::Refused;
        }
    }
    CMirrorOptions options = MirrorOptionsOf(target);
    std::optional<CVersionRun> versions;
    if (m_kind == ERunKind::Backup && m_keeping)
        KeepAsVersions(versions.emplace(*target.toSide.pCalls, target.strTo, RunStart()), &options);
    else if (!ChooseDisposal(target, &options))
        return declined(EItemOutcome::Refused);
    CMirrorResult result = MirrorItem(from.strPath, target.strTo, options, versions ? &*versions : nullptr);
    ShowPaths(target.fromSide, target.toSide, &result);
    if (versions && !versions->Dropped().empty())
        m_summary.droppedVersions.push_back({target.strTo, versions->Dropped()});
    // A copy on another machine was flushed file by file as it was written.
    if (!target.toSide.bRemote)
        m_destinationFolders.insert(ParentFolder(target.strTo));
    if (target.drive != EDriveCheck::Same && m_kind == ERunKind::Backup && !target.toSide.bRemote)
        RecordCopyDrive(target.strTo);
    *counts = result.counts;
    if (result.bSucceeded)
        return EItemOutcome::Copied;
    if (std::any_of(result.errors.begin(), result.errors.end(),
                    [](const CFileOperationError& error) { return error.nError == ECANCELED; })) {
        // The person knows: nothing is told. What the copy holds is whole, each entry old or new.
        m_bCancelled = true;
        *why = Report(ERunReason::Cancelled, row);
        return EItemOutcome::Failed;
    }
    *why = CopyReport(row, result);
    return EItemOutcome::Failed;
}

EItemOutcome CItemRun::CopyReaching(int row, CTarget* target, CMirrorCounts* counts, CRunReport* why)
{
    // A connection to another machine that could not be made or dropped is made again after a growing
    // pause, and the item copied again: the mirror takes up where the copy stopped.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        EItemOutcome outcome = target->refusal;
        *why = target->why;
        if (outcome == EItemOutcome::Copied)
            outcome = CopyFoundItem(row, *target, counts, why);
        const CProfileItem& item = m_rows[static_cast<std::size_t>(row)];
        const bool keyRefused = m_sides.IsKeyRefused(item.strFrom) || m_sides.IsKeyRefused(item.strTo);
        if (attempt == kTries || !IsOfAConnection(*why) || keyRefused)
            return outcome;
        m_host.PerformFileOperation(
            [attempt](CCopyMonitor&) { std::this_thread::sleep_for(std::chrono::seconds(attempt)); });
        m_sides.Forget(item.strFrom);
        m_sides.Forget(item.strTo);
        *target = TargetOf(row);
    }
}

std::time_t CItemRun::RunStart()
{
    if (m_nStarted == 0)
        m_nStarted = TimeOf(m_doc.Clock().Now());
    return m_nStarted;
}

CMirrorResult CItemRun::MirrorItem(const std::string& from, const std::string& to, const CMirrorOptions& options,
                                   CVersionRun* versions)
{
    CMirrorResult result;
    m_host.PerformFileOperation([&](CCopyMonitor& monitor) {
        result = CTreeMirror(monitor, options).Mirror(from, to);
        // The run's record of its versions is ended with the item; one that cannot be fails it. The
        // versions are thinned after a run that went well and kept some: only such a run adds to them.
        if (const int error = versions != nullptr ? versions->End(result.bSucceeded) : 0; error != 0)
            result.AddFailure(error, VersionsFolderOf(to));
        else if (versions != nullptr && result.bSucceeded && !versions->Stamp().empty())
            ThinAfter(*options.pDestinationCalls, to, &result);
    });
    return result;
}

void CItemRun::ThinAfter(CSystemCalls& calls, const std::string& copyPath, CMirrorResult* result)
{
    if (const int error = ThinVersions(calls, copyPath, TimeOf(m_doc.Clock().Now()), *m_keeping); error != 0)
        result->AddFailure(error, VersionsFolderOf(copyPath));
}

bool CItemRun::ChooseDisposal(const CTarget& target, CMirrorOptions* options)
{
    if (!m_bUseTrash)
        return true;
    if (!m_pTrash)
        m_pTrash = std::make_unique<CTrashBin>(HomeTrashFolder(), m_doc.Clock());
    // The Trash is this machine's: what a copy on another one replaces cannot go there.
    if (!target.toSide.bRemote && m_pTrash->PrepareFor(target.strTo) == 0) {
        KeepInTrash(*m_pTrash, target.strTo, options);
        return true;
    }
    // Nothing is lost where nothing would be replaced or removed.
    CLossFinder losses;
    PlanTarget(target, &losses);
    if (!losses.bLoses)
        return true;
    CRunQuestion forGood = Question(EQuestion::DeleteForGood);
    forGood.strDestination = target.strTo;
    return m_host.Ask(forGood);
}

void CItemRun::FindSharedCopies()
{
    std::vector<std::string> toPaths;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        toPaths.push_back(ToPathOf(static_cast<int>(row)));
    m_sharedWith = FindSharedDestinations(toPaths);
}

// A restore's rows hold each item's two paths the other way round.
std::string CItemRun::FromPathOf(int row) const
{
    const CProfileItem& item = m_rows[static_cast<std::size_t>(row)];
    return m_kind == ERunKind::Backup ? item.strFrom : item.strTo;
}

std::string CItemRun::ToPathOf(int row) const
{
    const CProfileItem& item = m_rows[static_cast<std::size_t>(row)];
    return m_kind == ERunKind::Backup ? item.strTo : item.strFrom;
}

void CItemRun::RecordFailure(int row, const CRunReport& why)
{
    m_failures.push_back({FromPathOf(row), ItemProblemLines(why)});
}

CRunReport CItemRun::Report(ERunReason reason, int row) const
{
    CRunReport report;
    report.reason = reason;
    report.kind = m_kind;
    if (row >= 0)
        report.strSource = m_rows[static_cast<std::size_t>(row)].strFrom;
    return report;
}

CRunReport CItemRun::CopyReport(int row, const CMirrorResult& result) const
{
    CRunReport report = Report(ERunReason::CopyFailed, row);
    report.errors = result.errors;
    report.nErrorCount = result.nErrorCount;
    return report;
}

CRunQuestion CItemRun::Question(EQuestion question) const
{
    CRunQuestion asked;
    asked.question = question;
    asked.kind = m_kind;
    return asked;
}

void CItemRun::Step()
{
    m_host.SetProgress(++m_nSteps, 2 * static_cast<int>(m_rows.size()));
}

void CItemRun::FlushDestinations()
{
    // One syncfs per file system written to, instead of an fsync per file.
    m_host.PerformFileOperation([this](CCopyMonitor&) {
        if (m_pTrash)
            m_pTrash->Flush();
        std::set<dev_t> flushed;
        for (const std::string& folder : m_destinationFolders) {
            const CFd fd(OpenFolder(folder));
            struct stat st = {};
            if (fd.IsOpen() && ::fstat(fd.Get(), &st) == 0 && flushed.insert(st.st_dev).second)
                ::syncfs(fd.Get());
        }
    });
    m_destinationFolders.clear();
}

void CItemRun::Finish(ERunKind kind)
{
    FlushDestinations();
    m_host.SetStage(m_bCancelled ? ERunStage::Cancelled : ERunStage::Finished);
    m_doc.m_strLastRunFiles = std::to_string(m_nFiles);
    m_doc.m_strLastRunFolders = std::to_string(m_nFolders);
    m_host.AppendLogRecord(kind, m_failures);
}
