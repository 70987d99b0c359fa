/*
 * Edits a profile slot's exclusion rules. The rules file's text is split into lines: each built-in
 * rule's off line becomes an unticked check box, and the other lines go into the editor. RulesText
 * joins the editor and the boxes back into one text. Each edit or toggle runs OnRulesChanged,
 * which lists the lines that are no rule and starts a new count off the window's thread, stopping
 * the previous count through its shared flag. accept saves only while no line is bad and the save
 * throws no CDataFileError.
 */
#include "pages/CExclusionsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "engine/ExclusionRules.h"
#include "engine/LeftOutCount.h"
#include "engine/RuleLines.h"
#include "platform/CMessageBoxService.h"
#include "qtbase/AccessibleStatus.h"
#include "qtbase/OffThread.h"
#include "qtbase/QtText.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ExclusionFile.h"

namespace {

// Both the window title and the caption of the message box for a refused save.
const char* const kCaption = "Exclusions";

QString CountText(std::uint64_t count)
{
    // Only a count of 1 takes the singular; 0 gives "leave out 0 entries".
    return count == 1 ? QStringLiteral("These rules leave out 1 entry of the profile's items.")
                      : QStringLiteral("These rules leave out %1 entries of the profile's items.").arg(count);
}

} // namespace

CExclusionsDlg::CExclusionsDlg(CZephyrcaskDoc& doc, int slot, const std::string& text, std::vector<CProfileItem> items,
                               CMessageBoxService& messageBoxes, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_nSlot(slot), m_items(std::move(items)), m_messageBoxes(messageBoxes),
      m_pRules(new QPlainTextEdit(this)),
      m_pCount(new QLabel(this)), m_pBadLines(new QLabel(this))
{
    setObjectName(QStringLiteral("exclusionsDlg"));
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(520, 400);
    auto* rulesLabel = new QLabel(
        QStringLiteral("&Rules, one a line, as .gitignore has them (*.tmp, node_modules/, /Photos/raw, !keep.tmp):"),
        this);
    rulesLabel->setWordWrap(true);
    rulesLabel->setBuddy(m_pRules);
    m_pRules->setObjectName(QStringLiteral("rulesEditor"));
    m_pRules->setAccessibleName(QStringLiteral("Rules"));
    m_pRules->setAccessibleDescription(QStringLiteral("What the profile leaves out of its items, one rule a line"));
    // Tab moves on to the next control, as everywhere else in the window.
    m_pRules->setTabChangesFocus(true);
    m_pRules->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Pairs each built-in rule's box with the line that turns the rule off; the constructor and
    // RulesText use the pairs in the order they are added here.
    const auto addBuiltIn = [this](const char* name, const QString& label, const QString& description,
                                   std::string_view offLine) {
        auto* box = new QCheckBox(label, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleDescription(description);
        m_builtIns.push_back({box, offLine});
    };
    addBuiltIn("cacheDirTags", QStringLiteral("Leave out folders holding a &CACHEDIR.TAG"),
               QStringLiteral("Folders a program marks as a cache it can make again are not copied"),
               CExclusionRules::kNoCacheDirTagLine);
    addBuiltIn("noDump", QStringLiteral("Leave out entries marked no&dump (chattr +d)"),
               QStringLiteral("Files and folders given the nodump attribute are not copied"),
               CExclusionRules::kNoDumpLine);
    m_pCount->setObjectName(QStringLiteral("leftOutCount"));
    m_pCount->setWordWrap(true);
    m_pBadLines->setObjectName(QStringLiteral("badLines"));
    m_pBadLines->setWordWrap(true);
    m_pBadLines->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rulesLabel);
    layout->addWidget(m_pRules, 1);
    for (const CBuiltInBox& builtIn : m_builtIns)
        layout->addWidget(builtIn.pBox);
    layout->addWidget(m_pCount);
    layout->addWidget(m_pBadLines);
    layout->addWidget(buttons);

    // A built-in rule's line is its check box, not a line to edit.
    std::vector<std::string> lines = RuleLinesOf(text);
    for (const CBuiltInBox& builtIn : m_builtIns) {
        // std::erase removes every copy of the off line and returns how many it removed, so a box
        // is ticked only when the file held none. A file holding the nodump off line twice shows
        // that box unticked, and once saved holds the line once. toggled is connected after
        // setChecked, so the first state starts no count.
        builtIn.pBox->setChecked(std::erase(lines, std::string(builtIn.offLine)) == 0);
        connect(builtIn.pBox, &QCheckBox::toggled, this, &CExclusionsDlg::OnRulesChanged);
    }
    m_pRules->setPlainText(ToQt(RulesTextOf(lines)));

    // textChanged is connected only after the editor is filled, and OnRulesChanged is then called
    // once by hand, so opening the dialog parses and counts one time.
    connect(m_pRules, &QPlainTextEdit::textChanged, this, &CExclusionsDlg::OnRulesChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, &CExclusionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CExclusionsDlg::reject);
    m_pRules->setFocus();
    OnRulesChanged();
}

CExclusionsDlg::~CExclusionsDlg()
{
    // The worker holds its own share of the flag, so setting it still reaches a count running
    // after the dialog is gone.
    if (m_pStopCount)
        *m_pStopCount = true;
}

std::string CExclusionsDlg::RulesText() const
{
    std::vector<std::string> lines = RuleLinesOf(FromQt(m_pRules->toPlainText()));
    // Empty lines at the editor's end are dropped, so the off lines of unticked boxes follow the
    // last rule: "*.tmp", "", "" with nodump unticked gives "*.tmp" and then nodump's off line.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (const CBuiltInBox& builtIn : m_builtIns) {
        if (!builtIn.pBox->isChecked())
            lines.emplace_back(builtIn.offLine);
    }
    return RulesTextOf(lines);
}

void CExclusionsDlg::OnRulesChanged()
{
    const std::string text = RulesText();
    std::vector<CExclusionRules::CBadLine> bad;
    // Parsed here only for its bad lines; the count parses the same text again for its rules.
    CExclusionRules::Parse(text, &bad);
    QStringList said;
    for (const CExclusionRules::CBadLine& line : bad)
        said << QStringLiteral("Line %1 is no rule: %2").arg(line.nLine).arg(ToQt(line.strReason));
    // accept shows only this first message when it refuses to save.
    m_strFirstBadLine = said.isEmpty() ? std::string() : FromQt(said.first());
    m_pBadLines->setText(said.join(QLatin1Char('\n')));
    m_pBadLines->setVisible(!said.isEmpty());
    // The label shows one message a line; the status text gets them all on one line, joined by
    // semicolons.
    SetStatusText(m_pBadLines, said.join(QStringLiteral("; ")));
    CountLeftOutEntries(text);
}

void CExclusionsDlg::CountLeftOutEntries(const std::string& text)
{
    // Setting the old flag stops that count and keeps its result from being shown; each count gets
    // a flag of its own.
    if (m_pStopCount)
        *m_pStopCount = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_pStopCount = stop;
    SayCount(QStringLiteral("Counting what these rules leave out..."));
    RunOffThread<std::optional<std::uint64_t>>(
        this,
        [rules = CExclusionRules::Parse(text), items = m_items, stop] {
            return CountLeftOut(rules, items, [stop] { return stop->load(); });
        },
        [this, stop](const std::optional<std::uint64_t>& count) {
            // A count that a newer one replaced says nothing of the rules shown now.
            if (count && !*stop)
                SayCount(CountText(*count));
        });
}

void CExclusionsDlg::SayCount(const QString& text)
{
    m_pCount->setText(text);
    SetStatusText(m_pCount, text);
}

void CExclusionsDlg::accept()
{
    // A bad line keeps the dialog open and saves nothing.
    if (!m_strFirstBadLine.empty()) {
        m_messageBoxes.Show(kCaption,
                            m_strFirstBadLine + ".\nCorrect the line or remove it; the rules were not saved.",
                            MB_ICONEXCLAMATION);
        return;
    }
    try {
        SaveExclusionText(m_doc, m_nSlot, RulesText());
    } catch (const CDataFileError& error) {
        // The document reports the failure and the dialog stays open, so the edited rules are not
        // lost.
        m_doc.ReportDataFileError(error);
        return;
    }
    QDialog::accept();
}
