/*
 * Drives the Backup and Log/Restore pages of the running program through CAppFixture. It covers
 * backups and restores started by their buttons, the status words and progress bar, the log's
 * records and its delete button, the comment and name fields, the progress window of a long copy
 * and its Cancel, closing during a copy, and the questions asked about a missing folder, a file
 * where a folder goes, kept versions and a full drive. Each test writes an earlier session with
 * WriteEarlierSession, calls Start() and usually opens a profile. Answers for the scripted message
 * boxes in m_messages are queued before the press, and the boxes shown are read afterwards.
 */
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <thread>

#include "CAppFixture.h"
#include "HighlightedRow.h"
#include "TreeItems.h"
#include "UserInput.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFlatBitmapButton.h"
#include "controls/CFolderTreeCtrl.h"
#include "pages/CDefinePage.h"
#include "engine/CopyProgress.h"
#include "pages/CBackupPage.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "pages/CStatusArea.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Bytes.h"
#include "support/CSmallDrive.h"
#include "support/FuseDrive.h"
#include "support/KeptVersions.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// Records every word the status area paints.
class CPaintedWords final : public QObject
{
public:
    // Watches the area through an event filter, so no change to CStatusArea is needed.
    explicit CPaintedWords(CStatusArea* area) : m_pArea(area) { area->installEventFilter(this); }
    // Distinct words in the order they were painted; consecutive repaints of the same word count
    // once.
    QStringList m_words;

protected:
    // Runs before the area's own paint handler, so Word() is the word about to be drawn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The word about to be painted. Repaints of the same word (the window is painted while a copy
        // runs) count once.
        if (event->type() == QEvent::Paint && (m_words.isEmpty() || m_words.back() != m_pArea->Word()))
            m_words.append(m_pArea->Word());
        // Returns false so the paint still happens.
        return false;
    }

private:
    // Pointer to the watched area, read on each paint event.
    CStatusArea* m_pArea;
};

class RunPagesTest : public CAppFixture
{
public:
    // Shortcuts to the pages under test, taken from the view each time they are called.
    CBackupPage& Backup() const { return *View().BackupPage(); }
    CLogRestorePage& LogPage() const { return *View().LogRestorePage(); }

    // Starts with the profile in the slot (the slots before it free) and the log, and opens the profile.
    void StartWithProfile(int slot, const std::string& name, const std::vector<CProfileItem>& items,
                          const std::vector<CLogRecord>& log = {})
    {
        // The vector has slot + 1 entries, with the profile last and the slots before it left
        // default, that is free. For example, slot 3 gives 4 entries with the profile at index 3.
        std::vector<CSavedProfile> profiles(static_cast<std::size_t>(slot) + 1);
        // The third member, the comment, stays empty.
        profiles.back() = {name, items, {}};
        WriteEarlierSession(profiles, log);
        ASSERT_TRUE(Start());
        OpenProfile(QString::fromStdString(name));
    }

    // Records whose file counts are 0, 1, 2, ...
    static std::vector<CLogRecord> Records(int count)
    {
        // Each record is a backup of "Docs" at the same time; only its file count differs, which
        // is how RecordFiles tells the records apart.
        std::vector<CLogRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back({"B", "12/1/2026 9:0:0", "Docs", std::to_string(i), "0"});
        return records;
    }

    // Clicks the given row of the Log page's record list.
    void ClickRecordRow(int row) const { ClickRow(LogPage().RecordList(), row); }

    // The file counts of the log's records, in order; with Records() they name exactly which
    // records are left.
    std::vector<std::string> RecordFiles() const
    {
        std::vector<std::string> files;
        for (const CLogRecord& record : LogPage().Log().Records())
            files.push_back(record.strFiles);
        return files;
    }
};

} // namespace

TEST_F(RunPagesTest, BackupFromTheButtonToTheLogRow)
{
    // One file item and one folder item holding a file, each copied under save/.
    const std::string file = m_home.CreateFile("docs/a.txt", "a");
    const std::string folder = m_home.CreateDir("docs/Letters");
    m_home.CreateFile("docs/Letters/l.txt", "l");
    m_home.CreateDir("save");
    // Slot 3, so the profile does not sit in the first slot.
    StartWithProfile(
        3, "Docs",
        {{file, m_home.Path("save/a.txt"), EItemKind::File}, {folder, m_home.Path("save/Letters"), EItemKind::Folder}});
    ShowTab(2);
    // Installed before the press, so every word of the run is caught.
    CPaintedWords painted(Backup().StatusArea());
    PressButton("backupButton");
    // Lets the paints still pending after the run happen, so the final word is recorded.
    QApplication::processEvents();

    EXPECT_EQ(ReadWholeFile(m_home.Path("save/Letters/l.txt")), "l");
    // Every "Ready" is dropped, leaving only the words of the run.
    painted.m_words.removeAll(QStringLiteral("Ready")); // the page painted before the click
    // One Copying and Saving pair for each of the two items, then Finished.
    EXPECT_EQ(painted.m_words,
              (QStringList{QStringLiteral("Copying"), QStringLiteral("Saving"), QStringLiteral("Copying"),
                           QStringLiteral("Saving"), QStringLiteral("Finished")}));
    // The bar ends full after a finished run.
    EXPECT_EQ(Backup().ProgressBar()->value(), Backup().ProgressBar()->maximum());
    ASSERT_EQ(LogPage().Log().Records().size(), 1u);
    const CLogRecord& record = LogPage().Log().Records()[0];
    EXPECT_EQ(record.strType, "B");
    EXPECT_EQ(record.strProfile, "Docs");
    // One file and one folder were counted, one for each item.
    EXPECT_EQ(record.strFiles, "1");
    EXPECT_EQ(record.strFolders, "1");
    EXPECT_EQ(LogPage().RecordList()->model()->rowCount(), 1);

    // "Finished" stays on screen until the area is painted again; then it reads "Ready".
    EXPECT_EQ(Backup().StatusArea()->ShownWord(), QStringLiteral("Finished"));
    // Switching to another tab and back repaints the area, which now reads "Ready".
    ShowTab(3);
    ShowTab(2);
    EXPECT_EQ(Backup().StatusArea()->ShownWord(), QStringLiteral("Ready"));
}

TEST_F(RunPagesTest, RestoreRunsOnlyAfterYesAndOnceUntilTheProfileIsOpenedAgain)
{
    // The backup copy holds "backed up" and the original has been edited since; a restore copies
    // the backup over the original.
    m_home.CreateFile("save/a.txt", "backed up");
    const std::string original = m_home.CreateFile("docs/a.txt", "edited since");
    StartWithProfile(0, "Docs", {{original, m_home.Path("save/a.txt"), EItemKind::File}});
    ShowTab(3);
    EXPECT_EQ(LogPage().StatusArea()->ShownWord(), QStringLiteral("Ready"));
    EXPECT_EQ(LogPage().findChild<QLineEdit*>(QStringLiteral("profileName"))->text(), QStringLiteral("Docs"));

    // No leaves the original as it was and writes no log record.
    m_messages.QueueAnswer(IDNO);
    PressButton("restoreButton");
    EXPECT_EQ(ReadWholeFile(original), "edited since");
    EXPECT_TRUE(LogPage().Log().Records().empty());

    m_messages.QueueAnswer(IDYES);
    PressButton("restoreButton");
    EXPECT_EQ(ReadWholeFile(original), "backed up");
    EXPECT_EQ(LogPage().StatusArea()->ShownWord(), QStringLiteral("Successful"));
    // The warning listed what then went, and it went to the Trash.
    const std::string& details = m_messages.Shown().back().strDetails;
    EXPECT_NE(details.find("\n  0 files to create, 1 to replace, 0 to keep, 0 to remove;"), std::string::npos)
        << details;
    EXPECT_NE(details.find("\n  replaced      " + original + "\n"), std::string::npos) << details;
    // The replaced original went to the Trash under the data folder, and the backup copy took its
    // place.
    EXPECT_EQ(ReadWholeFile(m_files.Path("data/Trash/files/a.txt")), "edited since");
    ASSERT_EQ(LogPage().Log().Records().size(), 1u);
    EXPECT_EQ(LogPage().Log().Records()[0].strType, "R");

    // A second restore without opening the profile again shows two boxes, and the second one says
    // that no profile is selected.
    m_messages.Clear();
    m_messages.QueueAnswer(IDYES);
    PressButton("restoreButton");
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].strCaption, "No profile selected");
}

TEST_F(RunPagesTest, DeleteLogRecordActsOnTheHighlightedRow)
{
    const struct
    {
        // Used by SCOPED_TRACE.
        const char* name;
        // Number of records written with Records().
        int records;
        // What is clicked or keyed before the delete presses.
        std::function<void(RunPagesTest&)> clicks;
        // How many times deleteLogRecord is pressed.
        int presses;
        // The file counts of the records that must remain.
        std::vector<std::string> left;
        // The row highlighted after the presses; -1 means none.
        int highlightedAfter;
    } cases[] = {
        {"no row clicked yet", 5, [](RunPagesTest&) {}, 1, {"0", "1", "2", "3", "4"}, -1},
        {"third of five, three presses", 5, [](RunPagesTest& t) { t.ClickRecordRow(2); }, 3, {"0", "1"}, 1},
        {"second of three, two presses", 3, [](RunPagesTest& t) { t.ClickRecordRow(1); }, 2, {"0"}, 0},
        {"keyboard moves choose the row they reach",
         4,
         [](RunPagesTest& t) {
             // Row 1 and two Downs reach row 3, the last row. Deleting it leaves "0", "1" and "2",
             // and the highlight moves up to row 2.
             t.ClickRecordRow(1);
             Key(Qt::Key_Down);
             Key(Qt::Key_Down);
         },
         1,
         {"0", "1", "2"},
         2},
        {"Space keeps the row the keys reached",
         4,
         [](RunPagesTest& t) {
             // Space after Down keeps row 2. Deleting it leaves "0", "1" and "3", and row 2 now
             // holds the row that moved up.
             t.ClickRecordRow(1);
             Key(Qt::Key_Down);
             Key(Qt::Key_Space);
         },
         1,
         {"0", "1", "3"},
         2},
        {"the keys alone, from no row: Down reaches the first",
         3,
         [](RunPagesTest&) { Key(Qt::Key_Down); },
         1,
         {"1", "2"},
         0},
        {"a click below the last row keeps the highlighted row",
         3,
         [](RunPagesTest& t) {
             // A click in the empty space below the three rows must not clear the highlight on row
             // 0.
             t.ClickRecordRow(0);
             QWidget* list = t.LogPage().RecordList();
             Click(list, QPoint(20, list->height() - 5));
         },
         1,
         {"1", "2"},
         0},
    };
    // Each case starts a new program from its own session.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tears down the previous case's program before this case writes its session.
        m_app.reset();
        WriteEarlierSession({}, Records(c.records));
        ASSERT_TRUE(Start());
        ShowTab(3);
        c.clicks(*this);
        for (int i = 0; i < c.presses; ++i) {
            // Before each press, the row on screen and the row the page acts on must agree.
            EXPECT_EQ(HighlightedRow(LogPage().RecordList()), LogPage().RememberedRow()) << "before press " << i;
            PressButton("deleteLogRecord");
        }
        // For example, "third of five" deletes rows 2, 3 and 4 in turn, leaving "0" and "1".
        EXPECT_EQ(RecordFiles(), c.left);
        // The row that moved up, or the one above when the last went, is the next press's.
        EXPECT_EQ(HighlightedRow(LogPage().RecordList()), c.highlightedAfter);
        // The page's remembered row is kept in step with the highlight.
        EXPECT_EQ(LogPage().RememberedRow(), c.highlightedAfter);
    }
}

TEST_F(RunPagesTest, CommentsAndNameReachTheCatalogueOnlyWhileAProfileIsOpen)
{
    // "Docs" is in slot 5 and slots 0 to 4 are free.
    WriteEarlierSession({{}, {}, {}, {}, {}, {"Docs", {}, {}}});
    ASSERT_TRUE(Start());
    ShowTab(2);
    // Typing with no profile open must reach no slot of the catalogue.
    Click(Backup().CommentsField());
    Type(QStringLiteral("before"));
    for (const std::string& comment : Doc().m_strComment)
        EXPECT_EQ(comment, "");

    ShowTab(0);
    OpenProfile(QStringLiteral("Docs"));
    ShowTab(2);
    Click(Backup().CommentsField());
    Type(QStringLiteral("weekly"));
    // End then " 2" appends to the existing name, giving "Docs 2".
    Click(Backup().NameField());
    Key(Qt::Key_End);
    Type(QStringLiteral(" 2"));
    EXPECT_EQ(Doc().m_strComment[5], "weekly");
    EXPECT_EQ(Doc().m_strProfileName[5], "Docs 2");

    // The page's own refresh of its fields, as a run does it, is no edit.
    Doc().m_strComment[5] = "kept";
    // RefreshStatus rewrites the fields from the document; the change of text it causes is not
    // taken as an edit, so "kept" stays.
    Backup().RefreshStatus();
    EXPECT_EQ(Doc().m_strComment[5], "kept");
}

TEST_F(RunPagesTest, RestoreListFollowsTheItemListThroughTheRelay)
{
    // Three files and one folder to back up, plus s as the destination of their copies.
    const std::string a = m_files.CreateFile("a", "a");
    const std::string b = m_files.CreateDir("b");
    const std::string c = m_files.CreateFile("c", "c");
    const std::string d = m_files.CreateFile("d", "d");
    m_files.CreateDir("s");
    // Builds the path of an item's copy under s.
    const auto copyOf = [this](const char* name) { return m_files.Path("s/") + name; };
    StartWithProfile(
        0, "Docs",
        {{a, copyOf("a"), EItemKind::File}, {b, copyOf("b"), EItemKind::Folder}, {c, copyOf("c"), EItemKind::File}});
    // On the Define page the second item is deleted and a fourth added.
    ShowTab(1);
    // The Define page's item view lists the profile's items; its row 1 is the folder b.
    CDefinePage& define = *View().DefinePage();
    ClickRow(define.ItemView(), 1);
    PressButton("deleteFileButton");
    // Expands the Desktop node of both trees, which lists the test's folder, so that d and s can
    // be clicked.
    for (CShellTreeCtrl* tree : std::initializer_list<CShellTreeCtrl*>{define.SourceTree(), define.DestinationTree()})
        DoubleClickItem(tree, tree->DesktopItem());
    ClickItem(define.SourceTree(), ChildNamed(define.SourceTree()->DesktopItem(), QStringLiteral("d")));
    ClickItem(define.DestinationTree(), ChildNamed(define.DestinationTree()->DesktopItem(), QStringLiteral("s")));
    // Add makes the item from the source and destination chosen, copying d into s.
    PressButton("addButton");

    // The item order expected after b was deleted and d added.
    const std::vector<std::pair<std::string, std::string>> expected{
        {a, copyOf("a")}, {c, copyOf("c")}, {d, copyOf("d")}};
    ASSERT_EQ(Backup().ItemList()->Items().size(), 3u);
    ASSERT_EQ(LogPage().RestoreList()->Items().size(), 3u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Backup().ItemList()->Items()[i].strFrom, expected[i].first);
        // The restore list swaps each item's paths: it copies from the backup back to the
        // original.
        EXPECT_EQ(LogPage().RestoreList()->Items()[i].strFrom, expected[i].second) << "the paths change places";
        EXPECT_EQ(LogPage().RestoreList()->Items()[i].strTo, expected[i].first);
    }
    // New closes the profile: the restore list is emptied with the others.
    ShowTab(0);
    // New asks whether to save the changes to the open profile; No is answered.
    m_messages.QueueAnswer(IDNO); // the changes are not saved
    CreateProfile("Other");
    // The restore list is emptied when the profile closes.
    EXPECT_EQ(LogPage().RestoreList()->rowCount(), 0);
}

TEST_F(RunPagesTest, LogIsWrittenAtCloseAndReadAtTheNextStart)
{
    WriteEarlierSession({}, Records(3));
    ASSERT_TRUE(Start());
    ShowTab(3);
    // Deletes the record whose file count is "0".
    ClickRecordRow(0);
    PressButton("deleteLogRecord");
    PressButton("exitButton");
    EXPECT_FALSE(Frame().isVisible()) << "Exit closes like the window's close button";
    // A new program reads the same data folder the previous one wrote at close.
    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecordFiles(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(LogPage().RecordList()->model()->rowCount(), 2);
}

TEST_F(RunPagesTest, LongCopyShowsAProgressWindowThatCanCancel)
{
    // The window appears after about a second; its Cancel reaches the copy.
    ASSERT_TRUE(Start());
    QString shown;
    // Armed before the copy; it records which window came up and presses its Cancel.
    WhenModal([&](QWidget* window) {
        shown = window->objectName();
        Click(window->findChild<QWidget*>(QStringLiteral("cancelButton")));
    });
    bool sawCancel = false;
    // Left alone, the work reports 1000 steps 10 ms apart, about 10 s; it stops as soon as
    // IsCancelled() is true.
    Backup().PerformFileOperation([&](CCopyMonitor& monitor) {
        for (int i = 0; i < 1000 && !monitor.IsCancelled(); ++i) {
            monitor.OnProgress({static_cast<std::uint64_t>(i), 1000, 0, 0, "/slow/file"});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Shows that the cancel reached the running work, not only that the window closed.
        sawCancel = monitor.IsCancelled();
    });
    EXPECT_EQ(shown, QStringLiteral("copyProgress"));
    EXPECT_TRUE(sawCancel);
    // The progress window is gone once the operation returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RunPagesTest, ShortCopyShowsNoProgressWindow)
{
    ASSERT_TRUE(Start());
    bool modalSeen = false;
    // No WhenModal handler is armed; a timer polls every 10 ms during the 200 ms of work for any
    // modal window.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { modalSeen |= QApplication::activeModalWidget() != nullptr; });
    poll.start(10);
    Backup().PerformFileOperation([](CCopyMonitor&) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    EXPECT_FALSE(modalSeen);
}

TEST_F(RunPagesTest, CloseRequestDuringACopyWaitsForIt)
{
    ASSERT_TRUE(Start());
    bool visibleAfterRequest = false;
    // The close is requested 100 ms into a 400 ms operation, and the window's visibility is read
    // right after the request.
    QTimer::singleShot(100, [&] {
        Frame().close();
        visibleAfterRequest = Frame().isVisible();
    });
    Backup().PerformFileOperation([](CCopyMonitor&) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    EXPECT_TRUE(visibleAfterRequest);
    // Once the copy ends, the close goes through within 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame().isVisible(); }, 2000))
        << "the close request goes through once the copy is over";
    // Closing writes the data file into the data folder.
    EXPECT_TRUE(FileExists(DataFile("Zephyrcask10.dat")));
}

TEST_F(RunPagesTest, ANameFieldLeftBlankGoesBackAndTheProfileKeepsItsSlot)
{
    const std::string original = m_home.CreateFile("docs/a.txt", "a");
    StartWithProfile(0, "Docs", {{original, m_home.Path("save/a.txt"), EItemKind::File}});
    ShowTab(2);
    Click(Backup().NameField());
    // Select all, then replace the name with spaces only.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("   "));
    EXPECT_EQ(Doc().m_strProfileName[0], "Docs") << "a blank name never reaches the catalogue";
    // Leaving the field is what shows the box and puts the old name back.
    Key(Qt::Key_Tab); // on to the comments
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX",
                                                        "Type a name for the new profile.\t\t\t\t  \n"
                                                        "A profile cannot be listed or opened without one.",
                                                        MB_ICONINFORMATION}}));
    EXPECT_EQ(Backup().NameField()->text(), QStringLiteral("Docs"));

    // The next New takes another slot; the profile's items stay.
    ShowTab(0);
    // Slot 0 is still taken by "Docs", so the new profile goes to slot 1.
    CreateProfile("Second", 5);
    EXPECT_EQ(Doc().m_strProfileName[1], "Second");
    std::vector<CProfileItem> items;
    // The profile file of slot 0 still holds its one item.
    ASSERT_TRUE(LoadProfileFile(Doc(), 0, items));
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(RunPagesTest, AFileInTheFoldersPlaceIsReplacedOnlyAfterTheCopyQuestion)
{
    const std::string folder = m_home.CreateDir("docs/Letters");
    m_home.CreateFile("docs/Letters/l.txt", "l");
    // A file sits where the folder's copy is to go.
    const std::string inTheWay = m_home.CreateFile("save/Letters", "a file where the copy goes");
    StartWithProfile(0, "Docs", {{folder, inTheWay, EItemKind::Folder}});
    ShowTab(2);
    // The same question is asked on both runs; No keeps the file, then Yes replaces it with the
    // folder.
    for (const int answer : {IDNO, IDYES}) {
        m_messages.Clear();
        m_messages.QueueAnswer(answer);
        PressButton("backupButton");
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0], (CShown{"Copy",
                                                 inTheWay + " is a file, but " + folder +
                                                     " is a folder.\n\nReplace the file with the folder ?",
                                                 MB_YESNO | MB_ICONQUESTION}));
        if (answer == IDNO)
            EXPECT_EQ(ReadWholeFile(inTheWay), "a file where the copy goes") << "No leaves it";
        else
            EXPECT_EQ(ReadWholeFile(inTheWay + "/l.txt"), "l");
    }
}

TEST_F(RunPagesTest, BackupsKeepEarlierVersionsUnlessTheFileMenuSaysNot)
{
    // The destination already holds an older copy when the first backup runs.
    const std::string note = m_files.CreateFile("docs/note", "version 1");
    const std::string copy = m_files.CreateFile("save/note", "an older copy");
    StartWithProfile(0, "Docs", {{note, copy, EItemKind::File}});
    const QString item = QStringLiteral("Backups keep earlier versions");
    ShowTab(2);
    PressButton("backupButton");
    // The copy that was replaced is kept as a version.
    EXPECT_EQ(KeptVersionsOf(copy), std::vector<std::string>{"an older copy"}) << "on unless the person turns it off";
    EXPECT_FALSE(FileExists(m_files.Path("data/Trash"))) << "versions take the Trash's place";

    // Turns keeping off; the other keep settings in ZCSettings.ini are written unchanged.
    ChooseMenuItem(QStringLiteral("File"), item);
    const std::string keeping = "keep-all-versions-days=30\nkeep-daily-versions-months=6\n";
    EXPECT_EQ(ReadWholeFile(DataFile("ZCSettings.ini")), "# Zephyrcask settings\nkeep-versions=no\n" + keeping);
    m_files.CreateFile("docs/note", "version 2, longer");
    ShowTab(2);
    PressButton("backupButton");
    // "version 1" was overwritten without being kept, so the kept list still holds only the older
    // copy.
    EXPECT_EQ(ReadWholeFile(copy), "version 2, longer");
    EXPECT_EQ(KeptVersionsOf(copy), std::vector<std::string>{"an older copy"}) << "version 1 was deleted for good";

    // The menu shows what the file says, whoever changed it last.
    ChooseMenuItem(QStringLiteral("File"), item);
    EXPECT_EQ(ReadWholeFile(DataFile("ZCSettings.ini")), "# Zephyrcask settings\nkeep-versions=yes\n" + keeping);
}

TEST_F(RunPagesTest, ABackupThatRemovedVersionsForRoomOnAFullDriveSaysWhich)
{
    // 4 << 20 bytes is a 4 MiB drive.
    const CSmallDrive drive(4 << 20);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    // 1536 << 10 bytes is 1.5 MiB. After two backups the copy and one version fill 3 MiB; a third
    // copy would need 4.5 MiB, which is more than the drive holds.
    const std::string big = m_files.CreateFile("docs/big", std::string(1536 << 10, 'a'), 1000000000);
    const std::string copy = drive.Path() + "/big";
    StartWithProfile(0, "Docs", {{big, copy, EItemKind::File}});
    ShowTab(2);
    PressButton("backupButton");
    m_files.CreateFile("docs/big", std::string(1536 << 10, 'b'), 1000000100);
    PressButton("backupButton");
    // The first two backups fit without removing anything.
    ASSERT_TRUE(m_messages.Shown().empty());

    // The copy and its version fill the drive: the next backup makes room.
    m_files.CreateFile("docs/big", std::string(1536 << 10, 'c'), 1000000200);
    PressButton("backupButton");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "Versions removed");
    // The message names the copy whose versions were removed.
    EXPECT_TRUE(m_messages.Shown()[0].strText.starts_with("To make room on its drive, the earlier versions of " + copy))
        << m_messages.Shown()[0].strText;
    // The new contents still arrived whole after room was made.
    EXPECT_EQ(ReadWholeFile(copy), std::string(1536 << 10, 'c'));
}

TEST_F(RunPagesTest, ABackupToAFolderThatIsNotThereAsksAndWritesNothingOnNo)
{
    const std::string file = m_home.CreateFile("docs/a.txt", "a");
    const std::string stick = m_home.CreateDir("media/STICK"); // the mount folder of a stick not plugged in
    // The destination folder does not exist under the mount folder.
    StartWithProfile(3, "Docs", {{file, stick + "/Backups/a.txt", EItemKind::File}});
    ShowTab(2);
    m_messages.QueueAnswer(IDNO);
    // No stops the copy before anything is written.
    PressButton("backupButton");
    QApplication::processEvents();

    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "Folder not there");
    EXPECT_EQ(m_messages.Shown()[0].strText.rfind("The folder " + stick + "/Backups is not there.", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(stick)) << "nothing written to the wrong disk";
    // The run is still logged, with 0 files.
    ASSERT_EQ(LogPage().Log().Records().size(), 1u);
    EXPECT_EQ(LogPage().Log().Records()[0].strFiles, "0");

    // Yes makes the missing folder and copies into it.
    m_messages.QueueAnswer(IDYES);
    PressButton("backupButton");
    QApplication::processEvents();
    EXPECT_EQ(ReadWholeFile(stick + "/Backups/a.txt"), "a") << "made on purpose when the person says so";
}

TEST_F(RunPagesTest, ACancelledBackupSaysCancelledAndIsNotLoggedAsFinished)
{
    // A stick through FUSE takes seconds for a thousand files: long enough for the progress window.
    CFuseDrive stick(ETestDrive::Fat);
    if (!stick.Problem().empty())
        GTEST_SKIP() << stick.Problem();
    // 1500 small files, so the copy to the slow drive lasts long enough for the progress window to
    // show.
    const std::string many = m_home.CreateDir("docs/Many");
    for (int n = 0; n < 1500; ++n)
        m_home.CreateFile("docs/Many/" + std::to_string(n), "file " + std::to_string(n));
    StartWithProfile(3, "Docs", {{many, stick.Path() + "Many", EItemKind::Folder}});
    ShowTab(2);
    bool cancelled = false;
    // Other modal windows are left alone; only the progress window is cancelled.
    WhenModal([&](QWidget* window) {
        if (window->objectName() != QStringLiteral("copyProgress"))
            return;
        Click(window->findChild<QWidget*>(QStringLiteral("cancelButton")));
        cancelled = true;
    });
    PressButton("backupButton");
    QApplication::processEvents();
    // Without the progress window there was nothing to cancel, and the checks below would mean
    // nothing.
    ASSERT_TRUE(cancelled) << "the copy ended before its progress window came up";

    EXPECT_EQ(Backup().StatusArea()->ShownWord(), QStringLiteral("Cancelled"));
    EXPECT_LT(Backup().ProgressBar()->value(), Backup().ProgressBar()->maximum()) << "the bar stays where it stopped";
    ASSERT_EQ(LogPage().Log().Records().size(), 1u);
    // The first log row's tooltip says the run was cancelled.
    const QString tip = LogPage().RecordList()->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("cancelled"))) << tip.toStdString() << ": not logged as a finished run";
    // Every file the cancelled copy put in place is whole.
    for (const auto& entry : std::filesystem::directory_iterator(stick.Path() + "Many")) {
        const std::string name = entry.path().filename().string();
        // Names starting with ".zc-tmp-" are not counted as placed files; every other file must
        // hold its full text "file N".
        if (name.rfind(".zc-tmp-", 0) != 0) {
            EXPECT_EQ(ReadWholeFile(entry.path().string()), "file " + name) << name;
        }
    }
}
