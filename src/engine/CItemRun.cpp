#include "engine/CItemRun.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "engine/FileOperationError.h"
#include "engine/ItemOverlap.h"
#include "engine/KindClash.h"
#include "platform/CMessageBoxService.h"
#include "platform/CFd.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "store/CZephyrcaskDoc.h"

namespace {

const char* const kEmptyProfileText = "This is currently an empty profile. Click on the\t\t\t\t  \n"
                                      "DEFINE tab to select files or folders to add to\t\t\t\t  \n"
                                      "this profile definition.";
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
    // Ready for the next run; the page shows "Finished" until it is next painted.
    m_host.SetStatus(kStatusReady, false);
}

void CItemRun::RunRestore()
{
    m_kind = ERunKind::Restore;
    if (!m_host.Ask(EQuestion::RestoreWarning, kRestoreWarningCaption, kRestoreWarningText))
        return;
    if (!Start(kNoRestoreProfileText))
        return;
    CopyRows();
    Finish(ERunKind::Restore);
}

bool CItemRun::Start(const char* noProfileText)
{
    // Two steps for each item fill the bar, however many items there are.
    m_nSteps = 0;
    m_host.SetProgress(0, 2 * static_cast<int>(m_rows.size()));
    if (m_rows.empty()) {
        m_host.Tell("INFO BOX", kEmptyProfileText, MB_ICONINFORMATION);
        return false;
    }
    if (m_host.GetStatusIndex() != kStatusReady) {
        m_host.Tell("No profile selected", noProfileText, MB_ICONINFORMATION);
        return false;
    }
    return true;
}

void CItemRun::CopyRows()
{
    m_nFiles = 0;
    m_nFolders = 0;
    m_summary = {};
    const auto started = std::chrono::steady_clock::now();
    FindSharedCopies();
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        CopyItem(static_cast<int>(row), m_rows[row].strFrom, m_rows[row].strTo);
    m_summary.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void CItemRun::CopyItem(int row, const std::string& source, const std::string& destination)
{
    const CRootEntry from = LookUpRoot(source);
    if (from.kind == ERootKind::Missing || from.kind == ERootKind::BrokenLink) {
        m_host.Tell("File not found", "Cannot find " + source + " ! File not saved.", MB_ICONEXCLAMATION);
        m_host.OnItemDone(row, EItemOutcome::NotFound, {});
        return;
    }
    const bool isFolder = from.kind == ERootKind::Folder;
    m_host.SetStatus(kStatusCopying, true);
    Step();
    const bool shared = row < static_cast<int>(m_sharedWith.size()) && m_sharedWith[row] >= 0;
    CMirrorCounts counts;
    const EItemOutcome outcome =
        shared ? RefuseSharedCopy(m_sharedWith[row], source) : CopyFoundItem(source, from, destination, &counts);
    m_summary.counts += counts;
    m_host.SetStatus(kStatusSaving, true);
    // Only what was really copied is counted.
    if (outcome == EItemOutcome::Copied)
        ++(isFolder ? m_nFolders : m_nFiles);
    Step();
    m_host.OnItemDone(row, outcome, counts);
}

EItemOutcome CItemRun::CopyFoundItem(const std::string& source, const CRootEntry& from, const std::string& destination,
                                     CMirrorCounts* counts)
{
    const bool isFolder = from.kind == ERootKind::Folder;
    // A link at the to path is followed to an entry of the source's kind; one that leads elsewhere is
    // itself the entry in the way.
    const CRootEntry existing = LookUpRoot(destination);
    const std::string to = existing.kind == from.kind ? existing.strPath : destination;
    if (const EOverlap overlap = FindOverlap(from.strPath, to); overlap != EOverlap::None) {
        m_host.Tell("Copy refused", NotSavedText(source) + OverlapReason(overlap), MB_ICONEXCLAMATION);
        return EItemOutcome::Refused;
    }
    if (existing.kind != ERootKind::Missing && existing.kind != from.kind &&
        !m_host.Ask(EQuestion::ReplaceKind, "Copy", KindClashQuestion({source, from.kind, destination, existing.kind})))
        return EItemOutcome::Refused;
    // An empty source with a full copy is what an unmounted drive looks like: ask before emptying.
    if (isFolder && IsEmptyFolder(from.strPath) && existing.kind == ERootKind::Folder && !IsEmptyFolder(to) &&
        !m_host.Ask(EQuestion::EmptyFolder, "Empty folder", EmptySourceQuestion(m_kind, source, destination)))
        return EItemOutcome::Skipped;

    CMirrorResult result;
    m_host.PerformFileOperation([&](CCopyMonitor& monitor) { result = CTreeMirror(monitor).Mirror(from.strPath, to); });
    m_destinationFolders.insert(ParentFolder(to));
    *counts = result.counts;
    if (result.bSucceeded)
        return EItemOutcome::Copied;
    std::string text = NotSavedText(source) + DescribeFileOperationError(result.firstError);
    if (result.nErrorCount > 1)
        text += "\n" + std::to_string(result.nErrorCount - 1) + " more problems were found in this item.";
    m_host.Tell("Copy failed", text, MB_ICONEXCLAMATION);
    return EItemOutcome::Failed;
}

void CItemRun::FindSharedCopies()
{
    std::vector<std::string> toPaths;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        toPaths.push_back(ToPathOf(static_cast<int>(row)));
    m_sharedWith = FindSharedDestinations(toPaths);
}

EItemOutcome CItemRun::RefuseSharedCopy(int earlierRow, const std::string& source)
{
    m_host.Tell("Copy refused",
                NotSavedText(source) + "The earlier item " + FromPathOf(earlierRow) + " already copies to " +
                    ToPathOf(earlierRow) + "; one copy would overwrite the other.",
                MB_ICONEXCLAMATION);
    return EItemOutcome::Refused;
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
    m_host.SetStatus(kStatusDone, true);
    m_doc.m_strLastRunFiles = std::to_string(m_nFiles);
    m_doc.m_strLastRunFolders = std::to_string(m_nFolders);
    m_host.AppendLogRecord(kind);
}
