#pragma once

#include <iosfwd>
#include <vector>

#include "engine/CRunHost.h"
#include "store/ProfileFile.h"

class CBackupLog;
class CZephyrcaskDoc;

// Runs a profile's saved items from the command line: prints each item's outcome, and a progress line
// on the error stream while it is a terminal.
class CCliRunHost final : public CRunHost
{
public:
    // A restore copies each item's copy (its to path) back to its from path.
    CCliRunHost(const std::vector<CProfileItem>& items, ERunKind kind, CZephyrcaskDoc& doc, CBackupLog& log,
                CMessageBoxService& messageBoxes, std::ostream& out, std::ostream& err);

    bool AllItemsCopied() const { return m_nCopied == static_cast<int>(m_items.size()); }

    int GetRowCount() const override { return static_cast<int>(m_items.size()); }
    std::string GetRowSource(int row) const override;
    std::string GetRowDestination(int row) const override;
    int GetStatusIndex() const override { return m_nStatus; }
    void SetStatusIndex(int index) override { m_nStatus = index; }
    void RefreshStatus() override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void SetProgressStep(int) override {}
    void StepIt() override {}
    CMessageBoxService& MessageBoxes() override { return m_messageBoxes; }
    void AppendLogRecord(ERunKind kind) override;
    void PerformFileOperation(const std::function<void(CCopyMonitor&)>& operation) override;
    // Nobody is there to answer: the entry in the way is left, and the run says how to go on.
    bool ConfirmReplace(const CKindClash& clash) override;
    void OnItemDone(int row, EItemOutcome outcome) override;

private:
    const std::vector<CProfileItem>& m_items;
    ERunKind m_kind;
    CZephyrcaskDoc& m_doc;
    CBackupLog& m_log;
    CMessageBoxService& m_messageBoxes;
    std::ostream& m_out;
    std::ostream& m_err;
    int m_nStatus = kStatusReady; // the profile counts as opened
    int m_nCopied = 0;
};
