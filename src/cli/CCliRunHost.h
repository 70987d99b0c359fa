#pragma once

#include <ctime>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "cli/RunOptions.h"
#include "engine/CItemRun.h"
#include "engine/CRunHost.h"
#include "store/ProfileFile.h"

class CBackupLog;
class CZephyrcaskDoc;

// Runs a profile's saved items from the command line: prints each item's outcome, and a progress line
// on the error stream while it is a terminal. What went wrong goes to the error stream, a plain line each,
// with the option that goes on where there is one.
class CCliRunHost final : public CRunHost
{
public:
    // rows are what the run copies (for a restore, each item's two paths the other way round);
    // options answer the questions nobody is here for (--allow-empty-source, --create).
    CCliRunHost(const std::vector<CProfileItem>& rows, const CRunOptions& options, CZephyrcaskDoc& doc, CBackupLog& log,
                std::ostream& out, std::ostream& err);

    bool AllItemsCopied() const { return m_nCopied == static_cast<int>(m_rows.size()); }
    // Rows rebuilt as of a time (sources: for each row, the entry of the copy it was rebuilt from and that
    // backup's time, or an empty path) are named as those entries, never as the folder they were rebuilt
    // in, which goes with the run.
    void ShowRebuiltAs(const std::vector<std::pair<std::string, std::time_t>>& sources) { m_pRebuiltFrom = &sources; }

    // The command names the profile it runs.
    bool HasOpenProfile() const override { return true; }
    void SetStage(ERunStage) override {}
    void SetProgress(int, int) override {}
    // The restore was confirmed with --yes before the run began; an empty source empties its copy only
    // with --allow-empty-source, a missing destination folder is made only with --create; an entry of
    // another kind in the way is left, and the run says how to go on.
    bool Ask(const CRunQuestion& question) override;
    void Tell(const CRunReport& report) override;
    void AppendLogRecord(ERunKind kind, const std::vector<CItemFailure>& failures) override;
    void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) override;
    void OnItemDone(int row, EItemOutcome outcome, const CMirrorCounts& counts) override;

private:
    // path as the person knows it: below a rebuilt row's folder, below the entry it was rebuilt from.
    std::string Shown(const std::string& path) const;
    CRunReport Shown(CRunReport report) const;

    const std::vector<CProfileItem>& m_rows;
    const std::vector<std::pair<std::string, std::time_t>>* m_pRebuiltFrom = nullptr;
    const CRunOptions& m_options;
    CZephyrcaskDoc& m_doc;
    CBackupLog& m_log;
    std::ostream& m_out;
    std::ostream& m_err;
    int m_nCopied = 0;
};

// What a run did, on one line after the items: files created, replaced, kept and removed, the bytes
// written and the seconds it took.
void PrintRunSummary(const CItemRun::CSummary& summary, std::ostream& out);

// What a restore overwrites, said before one that was not confirmed with --yes.
void PrintRestoreWarning(bool toTrash, std::ostream& err);
