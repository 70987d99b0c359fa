#include "cli/CCliRunHost.h"

#include <cstdio>
#include <ostream>

#include "cli/TerminalProgress.h"
#include "engine/CopyProgress.h"
#include "engine/PlanText.h"
#include "platform/CMessageBoxService.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "store/RunFailureLog.h"

namespace {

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

} // namespace

CCliRunHost::CCliRunHost(const std::vector<CProfileItem>& rows, const CRunOptions& options, CZephyrcaskDoc& doc,
                         CBackupLog& log, CMessageBoxService& messageBoxes, std::ostream& out, std::ostream& err)
    : m_rows(rows), m_options(options), m_doc(doc), m_log(log), m_messageBoxes(messageBoxes),
      m_out(out), m_err(err)
{
}

void CCliRunHost::AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures)
{
    m_log.AppendLogRecord(m_doc, kind);
    if (failures.empty())
        return;
    // Read first, so that the earlier runs' items stay; written at once, as the window does.
    CRunFailureLog failureLog;
    if (const std::string unread = failureLog.Load(m_doc, m_log.Records()); !unread.empty())
        m_doc.AppMessageBox(unread);
    if (const std::string unsaved = failureLog.RecordLast(m_doc, m_log.Records(), failures); !unsaved.empty())
        m_doc.AppMessageBox(unsaved, MB_OK | MB_ICONSTOP);
}

void CCliRunHost::PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation)
{
    CTerminalProgress progress(m_err);
    operation(progress);
}

bool CCliRunHost::Ask(EQuestion question, const std::string& caption, const std::string& text,
                      const std::function<std::string()>&)
{
    // The questions nobody is here to answer: the situation, without the question itself, and the way on.
    const std::string situation = "zephyrcask-cli: " + text.substr(0, text.find("\n\n"));
    switch (question) {
    case EQuestion::RestoreWarning:
        return true;
    case EQuestion::EmptyFolder:
        m_messageBoxes.Show(caption, text, MB_YESNO | MB_ICONQUESTION);
        return m_options.bAllowEmptySource;
    case EQuestion::CreateFolder:
        if (!m_options.bCreateFolders)
            m_err << situation << " Nothing was copied to it; give --create to make it.\n";
        return m_options.bCreateFolders;
    case EQuestion::DeleteForGood:
        m_err << situation << " Nothing there was changed; give --no-trash to replace and remove for good.\n";
        return false;
    case EQuestion::ReplaceKind:
        break;
    }
    m_err << situation << " It was left as it is: move or remove it if it may go, then run again.\n";
    return false;
}

void CCliRunHost::Tell(const std::string& caption, const std::string& text, unsigned icon,
                       const std::string& details)
{
    m_messageBoxes.ShowWithDetails(caption, text, details, icon);
}

void CCliRunHost::OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts& counts)
{
    if (outcome == EItemOutcome::Copied)
        ++m_nCopied;
    const CProfileItem& copied = m_rows[static_cast<std::size_t>(row)];
    // A copy that was already up to date says so: nothing was written or removed.
    const char* word = outcome == EItemOutcome::Copied && counts.IsUnchanged() ? "unchanged" : OutcomeWord(outcome);
    m_out << word << "  " << copied.strFrom << " -> " << copied.strTo << '\n' << std::flush;
}

void PrintRunSummary(const CItemRun::CSummary& summary, std::ostream& out)
{
    char rest[200];
    std::snprintf(rest, sizeof rest, " created, %llu replaced, %llu kept, %llu removed; %.1f MiB written in %.1f s\n",
                  static_cast<unsigned long long>(summary.counts.nReplaced),
                  static_cast<unsigned long long>(summary.counts.nKept),
                  static_cast<unsigned long long>(summary.counts.nRemoved),
                  static_cast<double>(summary.counts.nBytesWritten) / 1048576.0, summary.dSeconds);
    out << CountText(summary.counts.nCreated, "file", "files") << rest << std::flush;
}
