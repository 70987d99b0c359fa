/*
 * Drives the running application through its log tab to check how runs that failed to copy items
 * are shown and kept. Each test first writes an earlier session's log and a failures file through
 * a real document and CRunFailureLog, then starts the app and opens tab 3. It then reads the
 * record list in three ways: the picture painted left of the Type column, the tooltip that comes
 * up when the mouse rests on a cell, and the name the accessibility interface gives a cell. Tests
 * that check what is written at close press the exit button and reset m_app before reading the
 * files back.
 */
#include <QAccessible>
#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "CAppFixture.h"
#include "UserInput.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "pages/CLogRestorePage.h"
#include "store/CZephyrcaskDoc.h"
#include "store/RunFailureLog.h"

namespace {

using CFailures = std::vector<CItemFailure>;
using CShown = CScriptedMessageBox::CShown;

// Everything before the first newline; when there is none, find gives npos and substr keeps the
// whole text, so a one-line tooltip comes back unchanged.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// One failed item with a single message, the same wording the backup engine shows for a missing
// file.
const CFailures kOneItem{{"/home/ann/Photos", {"Cannot find /home/ann/Photos ! File not saved."}}};
// Five items that reach each cut-off of the tooltip, as the first test's expected text shows: the
// first has three messages, two listed and one counted; the second has a tab in its path and
// message; the third has no message; the last two are not listed, only counted.
const CFailures kFiveItems{{"/media/stick/a", {"a one", "a two", "a three"}},
                           {"/media/stick/tab\there", {"Disk full while accessing /home/ann/tab\there."}},
                           {"/media/stick/c", {}},
                           {"/media/stick/d", {"d one"}},
                           {"/media/stick/e", {"e one"}}};

// Helpers that look at the log tab's record list; they need Start to have run, since View() is
// reached through the app.
class LogFailuresTest : public CAppFixture
{
protected:
    CLogRestorePage& LogPage() const { return *View().LogRestorePage(); }
    QTreeView* Records() const { return LogPage().RecordList(); }
    // The failures file is read raw, so the tests can see what is on disk after each step.
    std::string FailuresFile() const { return DataFile(kLogFailuresFileName); }

    // An earlier session's log whose runs recorded these failures, one list a record.
    void WriteEarlierLog(const std::vector<CLogRecord>& log, const std::vector<CFailures>& failures)
    {
        // Writes the log records alone, with no profiles; the failures are added below through a
        // document pointed at the same data folder.
        WriteEarlierSession({}, log);
        CZephyrcaskDoc doc(m_messages, m_clock, Folders());
        // The document's database folder is the test's data folder, so RecordLast writes the
        // failures file beside the log.
        doc.m_strDatabaseFolder = DataFile("");
        CRunFailureLog recorded;
        std::vector<CLogRecord> records;
        // records grows one record at a time and RecordLast is called after each, so failures[row]
        // goes with the record that is last at that call; failures needs one list per log record,
        // and an empty string back means it was recorded.
        for (std::size_t row = 0; row < log.size(); ++row) {
            records.push_back(log[row]);
            ASSERT_EQ(recorded.RecordLast(doc, records, failures[row]), "");
        }
    }

    // What the list paints left of the Type column's text, where its picture goes.
    QImage PictureOfRow(int row) const
    {
        const QRect cell = Records()->visualRect(Records()->model()->index(row, 0));
        // The grab is the small-icon square plus 4 pixels, from the cell's left edge, so rows are
        // compared by their picture rather than by their whole cell.
        const int side = Records()->style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
        return Records()->viewport()->grab(QRect(cell.left(), cell.top(), side, cell.height())).toImage();
    }

    // Rests the mouse on a cell, as a person does to read its tooltip; empty when none comes up.
    std::string ToolTipOver(int row, int column) const
    {
        // Any tooltip left from an earlier call is hidden and waited out first, then the mouse
        // goes to the frame's corner, so the move onto the cell starts a new hover.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        MoveTo(&Frame(), QPoint(2, 2));
        MoveTo(Records()->viewport(), Records()->visualRect(Records()->model()->index(row, column)).center());
        // Waits up to 3000 ms; a tooltip that never comes gives an empty string, which is how a
        // row with nothing to add is told apart.
        return QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000) ? QToolTip::text().toStdString() : "";
    }

    // What a screen reader says of a cell.
    std::string SpokenName(int row, int column) const
    {
        // Reads the cell through the list's accessible table interface; a cell that interface does
        // not return gives an empty name.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Records());
        QAccessibleInterface* cell = list->tableInterface()->cellAt(row, column);
        return cell == nullptr ? "" : cell->text(QAccessible::Name).toStdString();
    }
};

} // namespace

TEST_F(LogFailuresTest, FailedRunShowsAWarningItsItemsOnHoverAndToAScreenReader)
{
    // Rows 1 and 2 carry failures, one backup and one restore, while rows 0 and 3 are good runs of
    // each kind. So the checks below show that the warning replaces both kinds' own pictures while
    // the good runs still differ.
    WriteEarlierLog({{"B", "12/1/2026 9:0:0", "Docs", "2", "1"},
                     {"B", "12/1/2026 9:0:5", "Docs", "0", "0"},
                     {"R", "12/1/2026 9:0:9", "Docs", "0", "0"},
                     {"R", "12/1/2026 9:1:0", "Docs", "2", "1"}},
                    {{}, kOneItem, kFiveItems, {}});
    ASSERT_TRUE(Start());
    ShowTab(3);
    // A whole failures file is read at start without any message.
    EXPECT_TRUE(m_messages.Shown().empty());

    // Both failed runs, backup and restore, show the warning; the good ones their own pictures.
    EXPECT_EQ(PictureOfRow(1), PictureOfRow(2));
    EXPECT_NE(PictureOfRow(1), PictureOfRow(0));
    EXPECT_NE(PictureOfRow(2), PictureOfRow(3));
    EXPECT_NE(PictureOfRow(0), PictureOfRow(3));
    const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The model's decoration is the style's standard warning icon; the icons are compared as
    // 16-pixel images.
    const QIcon shown = Records()->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(shown.pixmap(16).toImage(), warning.pixmap(16).toImage());
    // The Type column still tells a backup from a restore.
    EXPECT_EQ(Records()->model()->index(1, 0).data().toString().toStdString(), "B");
    EXPECT_EQ(Records()->model()->index(2, 0).data().toString().toStdString(), "R");

    // Any cell of a failed row gives the tooltip, here column 2. It has a heading with the item
    // count, then each listed item's path and its messages indented by four spaces.
    EXPECT_EQ(ToolTipOver(1, 2), "Backup failed: 1 item not copied.\n"
                                 "/home/ann/Photos\n"
                                 "    Cannot find /home/ann/Photos ! File not saved.");
    // Of the five items only three are listed. The first item's third message becomes '... and 1
    // more problem', the third item has no message lines, and the last two become '... and 2 more
    // items'. The tab in the second item's path and message shows as a backslash and t.
    EXPECT_EQ(ToolTipOver(2, 1), "Restore failed: 5 items not copied.\n"
                                 "/media/stick/a\n"
                                 "    a one\n"
                                 "    a two\n"
                                 "    ... and 1 more problem\n"
                                 "/media/stick/tab\\there\n"
                                 "    Disk full while accessing /home/ann/tab\\there.\n"
                                 "/media/stick/c\n"
                                 "... and 2 more items");
    EXPECT_EQ(ToolTipOver(0, 2), "") << "a good run's row has nothing to add";

    // A screen reader hears the Type text, a comma, and the tooltip's first line without its full
    // stop; a good row gives only its type.
    EXPECT_EQ(SpokenName(1, 0), "B, Backup failed: 1 item not copied");
    EXPECT_EQ(SpokenName(2, 0), "R, Restore failed: 5 items not copied");
    EXPECT_EQ(SpokenName(0, 0), "B");
}

TEST_F(LogFailuresTest, FailedRunIsKeptAtOnceAndADeletedOneIsDroppedAtClose)
{
    // One good earlier record, so the runs appended below land at rows 1 to 3.
    WriteEarlierLog({{"B", "12/1/2026 9:0:0", "Docs", "2", "1"}}, {{}});
    ASSERT_TRUE(Start());
    ShowTab(3);
    // The engine's report of two failed runs and a good one.
    LogPage().AppendLogRecord(ERunKind::Backup, kOneItem);
    EXPECT_NE(ReadWholeFile(FailuresFile()).find("/home/ann/Photos"), std::string::npos)
        << "written at once, before the window closes";
    m_clock.Set({2026, 12, 13, 8, 0, 0});
    LogPage().AppendLogRecord(ERunKind::Restore, kFiveItems);
    LogPage().AppendLogRecord(ERunKind::Backup, {});
    // Row 1's picture is kept as the warning's reference, to compare with after the restart too.
    const QImage warning = PictureOfRow(1);
    EXPECT_EQ(PictureOfRow(2), warning);
    EXPECT_NE(PictureOfRow(3), warning);
    EXPECT_EQ(FirstLine(ToolTipOver(1, 2)), "Backup failed: 1 item not copied.");

    // Row 1, the backup with the one item, is deleted; its failures are looked for only after exit
    // and reset, when the file is written at close.
    ClickRow(Records(), 1);
    PressButton("deleteLogRecord");
    PressButton("exitButton");
    m_app.reset();
    const std::string kept = ReadWholeFile(FailuresFile());
    EXPECT_EQ(kept.find("/home/ann/Photos"), std::string::npos) << "the deleted run's items went with it";
    // The restore's entry is still there, with its tab stored as a backslash and t.
    EXPECT_NE(kept.find("/media/stick/tab\\there"), std::string::npos);

    ASSERT_TRUE(Start());
    ShowTab(3);
    // After the restart three rows remain: the good backup, the restore now in row 1 with the
    // warning, and the good backup appended last.
    ASSERT_EQ(Records()->model()->rowCount(), 3);
    EXPECT_EQ(PictureOfRow(1), warning);
    EXPECT_NE(PictureOfRow(2), warning);
    EXPECT_EQ(FirstLine(ToolTipOver(1, 2)), "Restore failed: 5 items not copied.");
}

TEST_F(LogFailuresTest, DamagedFailuresFileIsSaidAndTheLogShowsWhatCouldBeRead)
{
    // Two records, each with one failed item; a line the reader cannot parse is then appended to
    // the file, and it is the line numbered 8 in the message below.
    WriteEarlierLog({{"B", "12/1/2026 9:0:0", "Docs", "0", "0"}, {"R", "12/1/2026 9:0:5", "Docs", "0", "0"}},
                    {kOneItem, kOneItem});
    const std::string damaged = ReadWholeFile(FailuresFile()) + "garbage\n";
    m_home.CreateFile(std::string("data/") + kLogFailuresFileName, damaged);
    ASSERT_TRUE(Start());
    ShowTab(3);
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{{"Zephyrcask",
                                    "Line 8 of " + FailuresFile() +
                                        " is damaged: some failed items of the log's runs could not be read from "
                                        "it. It will be kept as it is, under another name, before it is next written.",
                                    MB_ICONEXCLAMATION}}));
    ASSERT_EQ(Records()->model()->rowCount(), 2);
    // The damage is past both records' entries, so both rows still show the same warning picture.
    EXPECT_EQ(PictureOfRow(0), PictureOfRow(1)) << "both runs' failures were read before the damage";

    PressButton("exitButton");
    m_app.reset();
    // At close the damaged file is kept byte for byte under the .unreadable- name before the
    // failures file is written again.
    EXPECT_EQ(ReadWholeFile(FailuresFile() + ".unreadable-19991203-140509"), damaged);
}

TEST_F(LogFailuresTest, LogCutShortKeepsTheFailuresFileAsideWithIt)
{
    WriteEarlierLog({{"B", "12/1/2026 9:0:0", "Docs", "0", "0"}, {"R", "12/1/2026 9:0:5", "Docs", "0", "0"}},
                    {kOneItem, kOneItem});
    const std::string log = ReadWholeFile(DataFile("ZCLog.dat"));
    // Dropping the last three bytes of the log leaves its second record unreadable, so only the
    // first is loaded.
    m_home.CreateFile("data/ZCLog.dat", log.substr(0, log.size() - 3));
    const std::string failures = ReadWholeFile(FailuresFile());
    ASSERT_TRUE(Start());
    ASSERT_EQ(m_messages.Shown().size(), 1u) << "the cut log is said, as before";
    ShowTab(3);
    ASSERT_EQ(Records()->model()->rowCount(), 1);
    EXPECT_EQ(FirstLine(ToolTipOver(0, 2)), "Backup failed: 1 item not copied.") << "the record read keeps its failure";

    // The lost record's items are not dropped for good: the file is kept aside beside the log's.
    PressButton("exitButton");
    m_app.reset();
    // The failures file as it was before start is kept aside whole; the file written at close no
    // longer has the lost record's entry, looked up by that record's time text.
    EXPECT_EQ(ReadWholeFile(FailuresFile() + ".unreadable-19991203-140509"), failures);
    EXPECT_EQ(ReadWholeFile(FailuresFile()).find("9:0:5"), std::string::npos);
}

TEST_F(LogFailuresTest, BackupWithAMissingItemShowsItsWarningRowAndKeepsItsItemAtOnce)
{
    // One file that exists and one path that does not, both listed in the Docs profile with the
    // save folder as their target, so the backup fails on the missing one only.
    const std::string present = m_files.CreateFile("present", "p");
    const std::string absent = m_files.Path("absent");
    m_files.CreateDir("save");
    WriteEarlierSession({{"Docs",
                          {{present, m_files.Path("save/present"), EItemKind::File},
                           {absent, m_files.Path("save/absent"), EItemKind::File}},
                          {}}});
    ASSERT_TRUE(Start());
    OpenProfile(QStringLiteral("Docs"));
    ShowTab(2);
    PressButton("backupButton");
    // The engine shows its message for the missing file, and the failures file already has an
    // 'item' line with a tab and that path before the log tab is opened.
    EXPECT_EQ(
        m_messages.Shown(),
        (std::vector<CShown>{{"File not found", "Cannot find " + absent + " ! File not saved.", MB_ICONEXCLAMATION}}));
    EXPECT_NE(ReadWholeFile(FailuresFile()).find("item\t" + absent + "\n"), std::string::npos);

    ShowTab(3);
    ASSERT_EQ(Records()->model()->rowCount(), 1);
    // The tooltip's message is 'Cannot find' and the path with a full stop, not the longer text
    // the message box showed.
    EXPECT_EQ(ToolTipOver(0, 2), "Backup failed: 1 item not copied.\n" + absent + "\n    Cannot find " + absent + ".");
    EXPECT_EQ(SpokenName(0, 0), "B, Backup failed: 1 item not copied");
}
