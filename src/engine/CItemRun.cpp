#include "engine/CItemRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "engine/CopyDrive.h"
#include "engine/FileOperationError.h"
#include "engine/ItemOverlap.h"
#include "engine/KindClash.h"
#include "engine/PlanText.h"
#include "engine/TrashDisposal.h"
#include "platform/CMessageBoxService.h"
#include "platform/CFd.h"
#include "platform/CTrashBin.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "store/CZephyrcaskDoc.h"

const char* const CItemRun::kEmptyProfileText = "This is currently an empty profile. Click on the\t\t\t\t  \n"
                                                "DEFINE tab to select files or folders to add to\t\t\t\t  \n"
                                                "this profile definition.";

namespace {

const char* const kNoBackupProfileText = "A Backup profile has not been selected.\t\t\t\t  \n"
                                         "Click on the Profiles tab and select an\t\t\t\t  \n"
                                         "existing profile or create a new profile.";
const char* const kNoRestoreProfileText = "A profile has not been selected.\t\t\t\t  \n"
                                          "Click on the Profiles tab and select an\t\t\t\t  \n"
                                          "existing profile or create a new profile.";
} // namespace

const char* const CItemRun::kRestoreWarningCaption = "****** WARNING ******";
const char* const CItemRun::kRestoreWarningText =
    "Restoring a profile will OVERWRITE any files that\t\t\t\t\t\t  \n"
    "currently exist in the original locations with the\t\t\t\t\t\t  \n"
    "backed-up copies that were saved previously. Any new\t\t\t\t\t\t  \n"
    "data saved to these original file locations since the\t\t\t\t\t\t  \n"
    "profile backup date will be lost forever! Please check\t\t\t\t\t\t  \n"
    "the Backup/Restore Log for the profile name currently\t\t\t\t\t\t  \n"
    "selected to verify its last backup date.\t\t\t\t\t\t  \n"
    "\n"
    "Are you sure you want to restore this profile ?";

std::string CItemRun::RestoreWarning(bool toTrash)
{
    std::string text = kRestoreWarningText;
    // Lines as long as the warning's own, which a fixed box shows one for one.
    text.insert(text.rfind("\n\n"), toTrash ? "\nWhat it replaces or removes goes to the Trash, from\n"
                                               "where it can be put back; on a drive without one,\n"
                                               "you are asked first."
                                             : "\nWhat it replaces or removes is deleted for good.");
    return text;
}

namespace {

std::string NotSavedText(const std::string& source)
{
    return "Cannot copy " + source + " ! File not saved.\n";
}

const char* OverlapReason(EOverlap overlap)
{
    switch (overlap) {
    case EOverlap::Same:
        return "Its copy would be the original itself.";
    case EOverlap::DestinationInsideSource:
        return "Its copy would lie inside the original.";
    case EOverlap::SourceInsideDestination:
    case EOverlap::None:
        break;
    }
    return "The original lies inside the place of its copy.";
}

// Names the roles as the person knows them: a backup would empty the copy, a restore the original.
std::string EmptySourceQuestion(ERunKind kind, const std::string& source, const std::string& destination)
{
    if (kind == ERunKind::Backup)
        return "The folder " + source + " is empty, but its copy " + destination +
               " is not.\nIf the folder is on a drive that is not mounted, emptying the copy loses it."
               "\n\nEmpty the copy ?";
    return "The copy " + source + " is empty, but its original " + destination +
           " is not.\nIf the copy is on a drive that is not mounted, emptying the original loses it."
           "\n\nEmpty the original ?";
}

std::string FolderMissingQuestion(const std::string& folder)
{
    return "The folder " + folder +
           " is not there.\nIf it is on a drive that is not plugged in, the copy would fill the wrong disk."
           "\n\nCreate the folder ?";
}

std::string DriveNotThereText(const std::string& folder)
{
    return "The drive holding " + folder + " is not there.";
}

std::string NoTrashQuestion(const std::string& destination)
{
    return "The drive of " + destination +
           " has no Trash, so what this run replaces or removes there could not be put back."
           "\n\nDelete it for good ?";
}

// Whether a plan replaces or removes anything: what would be lost without a Trash.
struct CLossFinder final : CChangeSink
{
    bool bLoses = false;
    void OnChange(EChange change, const std::string&) override { bLoses = bLoses || change != EChange::Created; }
};


// Each problem on a line of its own: one named and the rest only counted hides the real causes.
std::vector<std::string> DescribeProblems(const CMirrorResult& result)
{
    std::vector<std::string> lines;
    for (const CFileOperationError& error : result.errors)
        lines.push_back(DescribeFileOperationError(error));
    if (const auto unlisted = static_cast<std::size_t>(result.nErrorCount) - result.errors.size(); unlisted > 0)
        lines.push_back(std::to_string(unlisted) + " more problems were found in this item.");
    return lines;
}

bool IsEmptyFolder(const std::string& path)
{
    const CFd folder(OpenFolder(path));
    int error = 0;
    return folder.IsOpen() && ListFolderNames(folder.Get(), &error).empty() && error == 0;
}

} // namespace

CItemRun::CItemRun(CRunHost& host, CZephyrcaskDoc& doc, const std::vector<CProfileItem>& rows)
    : m_host(host), m_doc(doc), m_rows(rows)
{
}

void CItemRun::RunBackup()
{
    m_kind = ERunKind::Backup;
    if (!Start(kNoBackupProfileText))
        return;
    CopyRows();
    Finish(ERunKind::Backup);
    // Ready for the next run; the page shows "Finished" (or "Cancelled") until it is next painted.
    m_host.SetStatus(kStatusReady, false);
}

void CItemRun::RunRestore()
{
    m_kind = ERunKind::Restore;
    if (!m_host.Ask(EQuestion::RestoreWarning, kRestoreWarningCaption, RestoreWarning(m_bUseTrash),
                    [this] { return DescribeRestorePlan(); }))
        return;
    if (!Start(kNoRestoreProfileText))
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
        plan.strReason = target.strText;
        receiver.OnItemStart(plan);
        if (target.refusal == EItemOutcome::Copied) {
            const CMirrorResult result = PlanTarget(target, &receiver);
            plan.counts = result.counts;
            plan.problems = DescribeProblems(result);
        }
        receiver.OnItemPlanned(plan);
    }
}

std::string CItemRun::DescribeRestorePlan()
{
    CPlanText text;
    Plan(ERunKind::Restore, text);
    return text.Text();
}

CMirrorResult CItemRun::PlanTarget(const CTarget& target, CChangeSink* changes)
{
    CMirrorOptions options;
    options.bPlanOnly = true;
    options.bKeepRecords = m_kind == ERunKind::Backup;
    options.pChanges = changes;
    CMirrorResult result;
    m_host.PerformFileOperation([&](CCopyMonitor& monitor) {
        result = CTreeMirror(monitor, options).Mirror(target.from.strPath, target.strTo);
    });
    return result;
}

bool CItemRun::Start(const char* noProfileText)
{
    // Two steps for each item fill the bar, however many items there are.
    m_nSteps = 0;
    m_host.SetProgress(0, 2 * static_cast<int>(m_rows.size()));
    if (m_rows.empty()) {
        m_host.Tell("INFO BOX", kEmptyProfileText, MB_ICONINFORMATION, {});
        return false;
    }
    if (m_host.GetStatusIndex() != kStatusReady) {
        m_host.Tell("No profile selected", noProfileText, MB_ICONINFORMATION, {});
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
        m_failures.push_back({FromPathOf(static_cast<int>(row)), {"It was not copied: the run was cancelled before it."}});
        m_host.OnItemDone(static_cast<int>(row), EItemOutcome::Skipped, {});
    }
    m_summary.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

CItemRun::CTarget CItemRun::TargetOf(int row) const
{
    const std::string source = m_rows[static_cast<std::size_t>(row)].strFrom;
    const std::string destination = m_rows[static_cast<std::size_t>(row)].strTo;
    CTarget target;
    target.from = LookUpRoot(source);
    if (target.from.kind == ERootKind::Missing || target.from.kind == ERootKind::BrokenLink) {
        target.refusal = EItemOutcome::NotFound;
        target.strCaption = "File not found";
        target.strText = "Cannot find " + source + " ! File not saved.";
        target.strReason = "Cannot find " + source + ".";
        return target;
    }
    if (row < static_cast<int>(m_sharedWith.size()) && m_sharedWith[row] >= 0) {
        const int earlierRow = m_sharedWith[row];
        target.refusal = EItemOutcome::Refused;
        target.strCaption = "Copy refused";
        target.strReason = "The earlier item " + FromPathOf(earlierRow) + " already copies to " + ToPathOf(earlierRow) +
                           "; one copy would overwrite the other.";
        target.strText = NotSavedText(source) + target.strReason;
        return target;
    }
    // A link at the to path is followed to an entry of the source's kind; one that leads elsewhere is
    // itself the entry in the way.
    target.existing = LookUpRoot(destination);
    target.strTo = target.existing.kind == target.from.kind ? target.existing.strPath : destination;
    if (const EOverlap overlap = FindOverlap(target.from.strPath, target.strTo); overlap != EOverlap::None) {
        target.refusal = EItemOutcome::Refused;
        target.strCaption = "Copy refused";
        target.strReason = OverlapReason(overlap);
        target.strText = NotSavedText(source) + target.strReason;
        return target;
    }
    // A restore writes to the originals' own disk; a backup's copy may be on a drive that is not there.
    if (m_kind == ERunKind::Backup) {
        target.drive = CheckCopyDrive(target.strTo).verdict;
        if (target.drive == EDriveCheck::Other) {
            const std::string folder = ParentFolder(target.strTo);
            target.refusal = EItemOutcome::Refused;
            target.strCaption = "Drive not there";
            target.strReason = DriveNotThereText(folder) + " It now lies on another drive than the one its copy was "
                                                           "made on: plug that drive in, or mount it there.";
            target.strText = NotSavedText(source) + target.strReason;
        }
    }
    return target;
}

void CItemRun::CopyItem(int row)
{
    const CTarget target = TargetOf(row);
    if (target.refusal == EItemOutcome::NotFound) {
        m_host.Tell(target.strCaption, target.strText, MB_ICONEXCLAMATION, {});
        m_failures.push_back({FromPathOf(row), {target.strReason}});
        m_host.OnItemDone(row, EItemOutcome::NotFound, {});
        return;
    }
    m_host.SetStatus(kStatusCopying, true);
    Step();
    CMirrorCounts counts;
    EItemOutcome outcome = target.refusal;
    std::vector<std::string> problems;
    if (outcome == EItemOutcome::Copied) {
        outcome = CopyFoundItem(row, target, &counts, &problems);
    } else {
        m_host.Tell(target.strCaption, target.strText, MB_ICONEXCLAMATION, {});
        problems.push_back(target.strReason);
    }
    if (outcome != EItemOutcome::Copied)
        m_failures.push_back({FromPathOf(row), std::move(problems)});
    m_summary.counts += counts;
    if (m_bCancelled) {
        m_host.OnItemDone(row, outcome, counts);
        return; // the bar stays where the cancel stopped it
    }
    m_host.SetStatus(kStatusSaving, true);
    // Only what was really copied is counted.
    if (outcome == EItemOutcome::Copied)
        ++(target.from.kind == ERootKind::Folder ? m_nFolders : m_nFiles);
    Step();
    m_host.OnItemDone(row, outcome, counts);
}

EItemOutcome CItemRun::CopyFoundItem(int row, const CTarget& target, CMirrorCounts* counts,
                                     std::vector<std::string>* problems)
{
    // What a person declined stays as it was; the log still tells that the item was not copied.
    const auto declined = [problems](EItemOutcome outcome) {
        problems->push_back("It was not copied: the question about it was answered No.");
        return outcome;
    };
    const CRootEntry& from = target.from;
    const std::string& source = m_rows[static_cast<std::size_t>(row)].strFrom;
    const std::string& destination = m_rows[static_cast<std::size_t>(row)].strTo;
    if (target.existing.kind != ERootKind::Missing && target.existing.kind != from.kind &&
        !m_host.Ask(EQuestion::ReplaceKind, "Copy",
                    KindClashQuestion({source, from.kind, target.strTo, target.existing.kind}), {}))
        return declined(EItemOutcome::Refused);
    // An empty source with a full copy is what an unmounted drive looks like: ask before emptying.
    if (from.kind == ERootKind::Folder && IsEmptyFolder(from.strPath) && target.existing.kind == ERootKind::Folder &&
        !IsEmptyFolder(target.strTo) &&
        !m_host.Ask(EQuestion::EmptyFolder, "Empty folder", EmptySourceQuestion(m_kind, source, destination), {}))
        return declined(EItemOutcome::Skipped);
    if (target.drive == EDriveCheck::FolderMissing &&
        !m_host.Ask(EQuestion::CreateFolder, "Folder not there", FolderMissingQuestion(ParentFolder(target.strTo)), {})) {
        problems->push_back(DriveNotThereText(ParentFolder(target.strTo)));
        return EItemOutcome::Refused;
    }
    CMirrorOptions options;
    options.bKeepRecords = m_kind == ERunKind::Backup;
    if (!ChooseDisposal(target, &options))
        return declined(EItemOutcome::Refused);

    CMirrorResult result;
    m_host.PerformFileOperation(
        [&](CCopyMonitor& monitor) { result = CTreeMirror(monitor, options).Mirror(from.strPath, target.strTo); });
    m_destinationFolders.insert(ParentFolder(target.strTo));
    if (target.drive != EDriveCheck::Same && m_kind == ERunKind::Backup)
        RecordCopyDrive(target.strTo);
    *counts = result.counts;
    if (result.bSucceeded)
        return EItemOutcome::Copied;
    if (std::any_of(result.errors.begin(), result.errors.end(),
                    [](const CFileOperationError& error) { return error.nError == ECANCELED; })) {
        // The person knows: no box. What the copy holds is whole, each entry old or new.
        m_bCancelled = true;
        problems->push_back("The copy was cancelled; each entry of its copy is whole, the old version or the new.");
        return EItemOutcome::Failed;
    }
    *problems = DescribeProblems(result);
    std::string text = NotSavedText(source);
    std::string details;
    if (result.nErrorCount == 1) {
        text += problems->front();
    } else {
        text += std::to_string(result.nErrorCount) + " problems were found in this item:";
        for (const std::string& problem : *problems)
            details += problem + "\n";
    }
    m_host.Tell("Copy failed", text, MB_ICONEXCLAMATION, details);
    return EItemOutcome::Failed;
}

bool CItemRun::ChooseDisposal(const CTarget& target, CMirrorOptions* options)
{
    if (!m_bUseTrash)
        return true;
    if (!m_pTrash)
        m_pTrash = std::make_unique<CTrashBin>(HomeTrashFolder(), m_doc.Clock());
    if (m_pTrash->PrepareFor(target.strTo) == 0) {
        KeepInTrash(*m_pTrash, target.strTo, options);
        return true;
    }
    // Nothing is lost where nothing would be replaced or removed.
    CLossFinder losses;
    PlanTarget(target, &losses);
    return !losses.bLoses || m_host.Ask(EQuestion::DeleteForGood, "No Trash", NoTrashQuestion(target.strTo), {});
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
    m_host.SetStatus(m_bCancelled ? kStatusCancelled : kStatusDone, true);
    m_doc.m_strLastRunFiles = std::to_string(m_nFiles);
    m_doc.m_strLastRunFolders = std::to_string(m_nFolders);
    m_host.AppendLogRecord(kind, m_failures);
}
