/*
 * Carries out a profile run for the command line. Questions are answered from the run options
 * instead of by a person; each refusal is written to err together with the option that would
 * change the answer. Item results go to out as one line each, with progress shown on err during
 * file operations. When m_pRebuiltFrom is set, paths inside a row's rebuilt folder are shown as
 * the copy entry it was rebuilt from, in results, reports and the failure log alike.
 * PrintRunSummary and PrintRestoreWarning write the text around a run.
 */
#include "cli/CCliRunHost.h"

#include <cstdio>
#include <ostream>

#include "cli/TerminalProgress.h"
#include "engine/AsOfTime.h"
#include "engine/CopyProgress.h"
#include "engine/ItemProblemText.h"
#include "engine/PlanText.h"
#include "platform/CMessageBoxService.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "store/RunFailureLog.h"

namespace {

// Every word is seven characters wide, so the paths line up. Failed, and any value not listed,
// reaches the return after the switch.
const char* OutcomeWord(EItemOutcome outcome)
{
    switch (outcome) {
    case EItemOutcome::Copied:
        return "copied ";
    case EItemOutcome::NotFound:
        return "missing";
    case EItemOutcome::Refused:
        return "refused";
    case EItemOutcome::Skipped:
        return "skipped";
    case EItemOutcome::Failed:
        break;
    }
    return "failed ";
}

const char* const kPrefix = "zephyrcask-cli: ";

// An item not copied: why, in the words its log keeps, the problems of a failed copy a line each.
std::string ItemLines(const CRunReport& report)
{
    // A missing source gets a line of its own. Otherwise a single problem stays on the item's
    // line, and several problems each get an indented line below a header.
    if (report.reason == ERunReason::SourceNotFound)
        return kPrefix + ("cannot find " + report.strSource) + "; it was not copied\n";
    const std::vector<std::string> problems = ItemProblemLines(report);
    if (problems.size() == 1)
        return kPrefix + report.strSource + " was not copied. " + problems.front() + "\n";
    std::string lines = kPrefix + report.strSource + " was not copied; " + std::to_string(report.nErrorCount) +
                        " problems were found in this item:\n";
    for (const std::string& problem : problems)
        lines += "  " + problem + "\n";
    return lines;
}

// Names the roles as the person knows them: a backup would empty the copy, a restore the original.
std::string EmptySourceSituation(const CRunQuestion& question)
{
    // Any kind other than Backup is worded as a restore, with the roles reversed.
    if (question.kind == ERunKind::Backup)
        return "the folder " + question.strSource + " is empty, but its copy " + question.strDestination +
               " is not; if the folder is on a drive that is not mounted, emptying the copy would lose it.";
    return "the copy " + question.strSource + " is empty, but its original " + question.strDestination +
           " is not; if the copy is on a drive that is not mounted, emptying the original would lose it.";
}

} // namespace

CCliRunHost::CCliRunHost(const std::vector<CProfileItem>& rows, const CRunOptions& options, CZephyrcaskDoc& doc,
                         CBackupLog& log, std::ostream& out, std::ostream& err)
    : m_rows(rows), m_options(options), m_doc(doc), m_log(log), m_out(out), m_err(err)
{
}

// The log record is appended first, on every call; the failure log is touched only when this run
// has failures.
void CCliRunHost::AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures)
{
    m_log.AppendLogRecord(m_doc, kind);
    if (failures.empty())
        return;
    // Read first, so that the earlier runs' items stay; written at once, as the window does.
    CRunFailureLog failureLog;
    if (const std::string unread = failureLog.Load(m_doc, m_log.Records()); !unread.empty())
        m_doc.AppMessageBox(unread);
    // Item paths are rewritten into their shown form before they are recorded.
    std::vector<CItemFailure> shown = failures;
    for (CItemFailure& failure : shown)
        failure.strItem = Shown(failure.strItem);
    if (const std::string unsaved = failureLog.RecordLast(m_doc, m_log.Records(), shown); !unsaved.empty())
        m_doc.AppMessageBox(unsaved, MB_OK | MB_ICONSTOP);
}

void CCliRunHost::PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation)
{
    // The progress lives only for this operation and writes to err, which leaves out for the
    // results.
    CTerminalProgress progress(m_err);
    operation(progress);
}

bool CCliRunHost::Ask(const CRunQuestion& question)
{
    // The questions nobody is here to answer: the situation, and the way on.
    switch (question.question) {
    // A restore warning is always accepted here.
    case EQuestion::RestoreWarning:
        return true;
    // The option alone decides the answer; the explanation is written only when the answer is no.
    case EQuestion::EmptyFolder:
        if (!m_options.bAllowEmptySource)
            m_err << kPrefix << EmptySourceSituation(question)
                  << " It was left as it is; give --allow-empty-source to empty it.\n";
        return m_options.bAllowEmptySource;
    case EQuestion::CreateFolder:
        if (!m_options.bCreateFolders)
            m_err << kPrefix << "the folder " << question.strFolder
                  << " is not there; if it is on a drive that is not plugged in, the copy would fill the wrong disk. "
                     "Nothing was copied to it; give --create to make it.\n";
        return m_options.bCreateFolders;
    // Deleting for good is always refused through this question.
    case EQuestion::DeleteForGood:
        m_err << kPrefix << "the drive of " << question.strDestination
              << " has no Trash, so what this run replaces or removes there could not be put back. Nothing there "
                 "was changed; give --no-trash to replace and remove for good.\n";
        return false;
    case EQuestion::TrustHostKey:
        // Never put here: a run on the command line refuses such a machine with the command that accepts it.
        return false;
    // ReplaceKind, and any value not listed, falls through to the clash message below and is
    // refused.
    case EQuestion::ReplaceKind:
        break;
    }
    const CKindClash& clash = question.clash;
    m_err << kPrefix << clash.strDestination << " is a " << KindName(clash.destinationKind) << ", but "
          << Shown(clash.strSource) << " is a " << KindName(clash.sourceKind)
          << ". It was left as it is: move or remove it if it may go, then run again.\n";
    return false;
}

void CCliRunHost::Tell(const CRunReport& report)
{
    // An empty profile gets the command that adds an item. Other reasons go through ItemLines with
    // their paths shown as their sources.
    switch (report.reason) {
    case ERunReason::EmptyProfile:
        m_err << kPrefix << "the profile \"" << m_options.strProfile
              << "\" has no items; add one with: zephyrcask-cli add \"" << m_options.strProfile
              << "\" FROM DEST_FOLDER\n";
        break;
    case ERunReason::NoProfileOpen:
        m_err << kPrefix << "no profile is open; nothing was run\n";
        break;
    default:
        m_err << ItemLines(Shown(report));
        break;
    }
    m_err << std::flush;
}

void CCliRunHost::OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts& counts)
{
    // Copies that were already up to date count as copied too.
    if (outcome == EItemOutcome::Copied)
        ++m_nCopied;
    // row is used as an index into m_rows without a range check.
    const CProfileItem& copied = m_rows[static_cast<std::size_t>(row)];
    // A copy that was already up to date says so: nothing was written or removed.
    const char* word = outcome == EItemOutcome::Copied && counts.IsUnchanged() ? "unchanged" : OutcomeWord(outcome);
    m_out << word << "  " << Shown(copied.strFrom) << " -> " << copied.strTo;
    // Only rows with a non-empty source get the backup time.
    if (const auto index = static_cast<std::size_t>(row); m_pRebuiltFrom != nullptr && index < m_pRebuiltFrom->size() &&
                                                         !(*m_pRebuiltFrom)[index].first.empty())
        m_out << "  (as of the backup of " << LocalTimeText((*m_pRebuiltFrom)[index].second) << ')';
    m_out << '\n' << std::flush;
}

std::string CCliRunHost::Shown(const std::string& path) const
{
    // The first row whose rebuilt folder is a prefix of path at a component boundary wins. With
    // rebuilt "/v/r/docs" and source "/c/docs", "/v/r/docs/a.txt" becomes "/c/docs/a.txt", while
    // "/v/r/docsx" stays as it is. Only rows present in both lists are checked.
    for (std::size_t row = 0; m_pRebuiltFrom != nullptr && row < m_pRebuiltFrom->size() && row < m_rows.size(); ++row) {
        const std::string& rebuilt = m_rows[row].strFrom;
        const std::string& from = (*m_pRebuiltFrom)[row].first;
        if (!from.empty() && path.compare(0, rebuilt.size(), rebuilt) == 0 &&
            (path.size() == rebuilt.size() || path[rebuilt.size()] == '/'))
            return from + path.substr(rebuilt.size());
    }
    return path;
}

// The report is taken by value, so the rewritten paths land in a copy and the caller's report is
// untouched.
CRunReport CCliRunHost::Shown(CRunReport report) const
{
    report.strSource = Shown(report.strSource);
    for (CFileOperationError& error : report.errors)
        error.strPath = Shown(error.strPath);
    return report;
}

// The created count goes through CountText so it gets the right plural. Bytes become MiB by
// dividing by 1048576, so 3145728 bytes shows as 3.0 MiB.
void PrintRunSummary(const CItemRun::CSummary& summary, std::ostream& out)
{
    char rest[200];
    std::snprintf(rest, sizeof rest, " created, %llu replaced, %llu kept, %llu removed; %.1f MiB written in %.1f s",
                  static_cast<unsigned long long>(summary.counts.nReplaced),
                  static_cast<unsigned long long>(summary.counts.nKept),
                  static_cast<unsigned long long>(summary.counts.nRemoved),
                  static_cast<double>(summary.counts.nBytesWritten) / 1048576.0, summary.dSeconds);
    out << CountText(summary.counts.nCreated, "file", "files") << rest << LeftOutText(summary.counts) << '\n';
    for (const CDroppedVersions& dropped : summary.droppedVersions)
        out << DroppedVersionsText(dropped) << '\n';
    out << std::flush;
}

// The second sentence depends on toTrash: with it, replaced and removed files go to the Trash;
// without it, they are deleted for good.
void PrintRestoreWarning(bool toTrash, std::ostream& err)
{
    err << kPrefix
        << "a restore overwrites the originals with their backed-up copies: whatever was saved to them since the "
           "last backup is lost (see its date with: zephyrcask-cli log). "
        << (toTrash ? "What it replaces or removes goes to the Trash, from where it can be put back; on a drive "
                      "without one, nothing there is changed unless --no-trash is given."
                    : "What it replaces or removes is deleted for good.")
        << '\n';
}
