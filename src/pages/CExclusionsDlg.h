#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/ProfileFile.h"

class CMessageBoxService;
class CZephyrcaskDoc;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

// "Exclusions": the opened profile's rules as lines to edit, the built-in rules (cache folders, entries
// marked nodump) as check boxes, how many entries of the profile's items the rules in the editor leave out (counted off the
// window's thread, a new count replacing one still running), and the lines that are no rule with their
// reasons. OK saves the rules whole, and is refused while a line is no rule; Cancel changes nothing.
class CExclusionsDlg final : public QDialog
{
public:
    // text: the slot's rules as its file holds them.
    CExclusionsDlg(CZephyrcaskDoc& doc, int slot, const std::string& text, std::vector<CProfileItem> items,
                   CMessageBoxService& messageBoxes, QWidget* parent);
    ~CExclusionsDlg() override;

    // The rules file's text for what the dialog shows now.
    std::string RulesText() const;

    void accept() override;

private:
    void OnRulesChanged();
    void CountLeftOutEntries(const std::string& text);
    void SayCount(const QString& text);

    CZephyrcaskDoc& m_doc;
    int m_nSlot;
    std::vector<CProfileItem> m_items;
    CMessageBoxService& m_messageBoxes;
    QPlainTextEdit* m_pRules;
    // Each built-in rule's box, and the line that turns the rule off when the box is not ticked.
    struct CBuiltInBox
    {
        QCheckBox* pBox;
        std::string_view offLine;
    };
    std::vector<CBuiltInBox> m_builtIns;
    QLabel* m_pCount;
    QLabel* m_pBadLines;
    // Set to stop the count still running when a newer one starts, or the dialog goes.
    std::shared_ptr<std::atomic<bool>> m_pStopCount;
    std::string m_strFirstBadLine; // empty when every line is a rule
};
