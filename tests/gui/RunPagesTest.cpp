#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <thread>

#include "CAppFixture.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFlatBitmapButton.h"
#include "engine/CopyProgress.h"
#include "pages/CBackupPage.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "pages/CStatusArea.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Bytes.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// Records every word the status area paints.
class CPaintedWords final : public QObject
{
public:
    explicit CPaintedWords(CStatusArea* area) : m_pArea(area) { area->installEventFilter(this); }
    QStringList m_words;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The word about to be painted. Repaints of the same word (the window is painted while a copy
        // runs) count once.
        if (event->type() == QEvent::Paint && (m_words.isEmpty() || m_words.back() != m_pArea->Word()))
            m_words.append(m_pArea->Word());
        return false;
    }

private:
    CStatusArea* m_pArea;
};

class RunPagesTest : public CAppFixture
{
public:
    void SetUp() override { ASSERT_TRUE(Start()); }

    CBackupPage& Backup() const { return *m_app->View()->BackupPage(); }
    CLogRestorePage& LogPage() const { return *m_app->View()->LogRestorePage(); }
    CZephyrcaskDoc& Doc() const { return m_app->Doc(); }

    // What opening a profile on the Profiles page does to these two pages.
    void OpenProfile(int slot, const std::string& name, const std::vector<CProfileItem>& items)
    {
        Doc().m_strProfileName[slot] = name;
        Doc().m_nOpenedProfile = slot;
        Doc().m_bProfileOpened = true;
        Backup().ItemList()->Clear();
        Backup().RemoveRestoreRows(0, true);
        for (std::size_t i = 0; i < items.size(); ++i) {
            Backup().ItemList()->InsertItem(static_cast<int>(i), items[i]);
            Backup().AddRestoreRow(static_cast<int>(i), items[i].strFrom, items[i].strTo);
        }
        Backup().SetStatusIndex(1);
        Backup().SetProgressPos(0);
        Backup().SetProfileTexts(name, Doc().m_strComment[slot]);
        Backup().RefreshStatus();
        Backup().SyncLogPage();
    }

    void ShowTab(int index) const
    {
        m_app->View()->TabBar()->setCurrentIndex(index);
        QApplication::processEvents();
    }

    void AppendRecords(int count)
    {
        for (int i = 0; i < count; ++i) {
            Doc().m_strLastRunFiles = std::to_string(i);
            LogPage().AppendLogRecord(ERunKind::Backup);
        }
    }

    void ClickRecordRow(int row) const
    {
        QTreeView* list = LogPage().RecordList();
        const QRect rect = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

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
    const std::string file = m_home.CreateFile("docs/a.txt", "a");
    const std::string folder = m_home.CreateDir("docs/Letters");
    m_home.CreateFile("docs/Letters/l.txt", "l");
    OpenProfile(
        3, "Docs",
        {{file, m_home.Path("save/a.txt"), EItemKind::File}, {folder, m_home.Path("save/Letters"), EItemKind::Folder}});
    ShowTab(2);
    CPaintedWords painted(Backup().StatusArea());
    QTest::mouseClick(Backup().BackupButton(), Qt::LeftButton, {}, QPoint(40, 30));
    QApplication::processEvents();

    EXPECT_EQ(ReadWholeFile(m_home.Path("save/Letters/l.txt")), "l");
    painted.m_words.removeAll(QStringLiteral("Ready")); // the page painted before the click
    EXPECT_EQ(painted.m_words,
              (QStringList{QStringLiteral("Copying"), QStringLiteral("Saving"), QStringLiteral("Copying"),
                           QStringLiteral("Saving"), QStringLiteral("Finished")}));
    EXPECT_EQ(Backup().ProgressBar()->value(), Backup().ProgressBar()->maximum());
    ASSERT_EQ(LogPage().Log().Records().size(), 1u);
    const CLogRecord& record = LogPage().Log().Records()[0];
    EXPECT_EQ(record.strType, "B");
    EXPECT_EQ(record.strProfile, "Docs");
    EXPECT_EQ(record.strFiles, "1");
    EXPECT_EQ(record.strFolders, "1");
    EXPECT_EQ(LogPage().RecordList()->model()->rowCount(), 1);

    // "Finished" stays on screen until the area is painted again; then it reads "Ready".
    EXPECT_EQ(Backup().StatusArea()->ShownWord(), QStringLiteral("Finished"));
    ShowTab(3);
    ShowTab(2);
    EXPECT_EQ(Backup().StatusArea()->ShownWord(), QStringLiteral("Ready"));
}

TEST_F(RunPagesTest, RestoreRunsOnlyAfterYesAndOnceUntilTheProfileIsOpenedAgain)
{
    m_home.CreateFile("save/a.txt", "backed up");
    const std::string original = m_home.CreateFile("docs/a.txt", "edited since");
    OpenProfile(0, "Docs", {{original, m_home.Path("save/a.txt"), EItemKind::File}});
    ShowTab(3);
    EXPECT_EQ(LogPage().StatusArea()->ShownWord(), QStringLiteral("Ready"));
    EXPECT_EQ(LogPage().findChild<QLineEdit*>(QStringLiteral("profileName"))->text(), QStringLiteral("Docs"));

    m_messages.QueueAnswer(IDNO);
    LogPage().OnRestore();
    EXPECT_EQ(ReadWholeFile(original), "edited since");
    EXPECT_TRUE(LogPage().Log().Records().empty());

    m_messages.QueueAnswer(IDYES);
    LogPage().OnRestore();
    EXPECT_EQ(ReadWholeFile(original), "backed up");
    EXPECT_EQ(LogPage().StatusArea()->ShownWord(), QStringLiteral("Successful"));
    ASSERT_EQ(LogPage().Log().Records().size(), 1u);
    EXPECT_EQ(LogPage().Log().Records()[0].strType, "R");

    m_messages.Clear();
    m_messages.QueueAnswer(IDYES);
    LogPage().OnRestore();
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].strCaption, "No profile selected");
}

TEST_F(RunPagesTest, DeleteLogRecordFollowsTheLastMouseClick)
{
    const struct
    {
        const char* name;
        int records;
        std::function<void(RunPagesTest&)> clicks;
        int presses;
        std::vector<std::string> left;
    } cases[] = {
        {"no row clicked yet", 5, [](RunPagesTest&) {}, 1, {"0", "1", "2", "3", "4"}},
        {"third of five, three presses", 5, [](RunPagesTest& t) { t.ClickRecordRow(2); }, 3, {"0", "1"}},
        {"second of three, two presses", 3, [](RunPagesTest& t) { t.ClickRecordRow(1); }, 2, {"0"}},
        {"keyboard moves do not count",
         4,
         [](RunPagesTest& t) {
             t.ClickRecordRow(1);
             QTest::keyClick(t.LogPage().RecordList(), Qt::Key_Down);
             QTest::keyClick(t.LogPage().RecordList(), Qt::Key_Down);
         },
         1,
         {"0", "2", "3"}},
        {"a click below the last row keeps the remembered row",
         3,
         [](RunPagesTest& t) {
             t.ClickRecordRow(0);
             QTest::mouseClick(t.LogPage().RecordList()->viewport(), Qt::LeftButton, {},
                               QPoint(20, t.LogPage().RecordList()->viewport()->height() - 3));
         },
         1,
         {"1", "2"}},
    };
    ShowTab(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.reset();
        ::unlink(DataFile("ZCLog.dat").c_str());
        ASSERT_TRUE(Start());
        ShowTab(3);
        AppendRecords(c.records);
        c.clicks(*this);
        for (int i = 0; i < c.presses; ++i)
            QTest::mouseClick(LogPage().findChild<QPushButton*>(QStringLiteral("deleteLogRecord")), Qt::LeftButton);
        EXPECT_EQ(RecordFiles(), c.left);
    }
}

TEST_F(RunPagesTest, CommentsAndNameReachTheCatalogueOnlyWhileAProfileIsOpen)
{
    ShowTab(2);
    QTest::keyClicks(Backup().CommentsField(), QStringLiteral("before"));
    for (const std::string& comment : Doc().m_strComment)
        EXPECT_EQ(comment, "");

    OpenProfile(5, "Docs", {});
    QTest::keyClicks(Backup().CommentsField(), QStringLiteral("weekly"));
    QTest::keyClicks(Backup().NameField(), QStringLiteral(" 2"));
    EXPECT_EQ(Doc().m_strComment[5], "weekly");
    EXPECT_EQ(Doc().m_strProfileName[5], "Docs 2");

    // The page's own refresh of its fields is no edit.
    Doc().m_strComment[5] = "kept";
    Backup().RefreshStatus();
    EXPECT_EQ(Doc().m_strComment[5], "kept");
}

TEST_F(RunPagesTest, RestoreListFollowsTheItemListThroughTheRelay)
{
    OpenProfile(0, "Docs",
                {{"/a", "/s/a", EItemKind::File}, {"/b", "/s/b", EItemKind::Folder}, {"/c", "/s/c", EItemKind::File}});
    // The Define page deletes the second item and adds a fourth.
    Backup().ItemList()->RemoveItem(1);
    Backup().RemoveRestoreRows(1, false);
    Backup().ItemList()->InsertItem(2, {"/d", "/s/d", EItemKind::File});
    Backup().AddRestoreRow(2, "/d", "/s/d");
    const std::vector<CProfileItem> expected{
        {"/a", "/s/a", EItemKind::File}, {"/c", "/s/c", EItemKind::File}, {"/d", "/s/d", EItemKind::File}};
    ASSERT_EQ(Backup().ItemList()->Items().size(), 3u);
    ASSERT_EQ(LogPage().RestoreList()->Items().size(), 3u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Backup().ItemList()->Items()[i].strFrom, expected[i].strFrom);
        EXPECT_EQ(LogPage().RestoreList()->Items()[i].strFrom, expected[i].strTo) << "the paths change places";
        EXPECT_EQ(LogPage().RestoreList()->Items()[i].strTo, expected[i].strFrom);
    }
    Backup().RemoveRestoreRows(0, true);
    EXPECT_EQ(LogPage().RestoreList()->rowCount(), 0);
}

TEST_F(RunPagesTest, LogIsWrittenAtCloseAndReadAtTheNextStart)
{
    AppendRecords(3);
    ShowTab(3);
    ClickRecordRow(0);
    QTest::mouseClick(LogPage().findChild<QPushButton*>(QStringLiteral("deleteLogRecord")), Qt::LeftButton);
    QTest::mouseClick(LogPage().findChild<QPushButton*>(QStringLiteral("exitButton")), Qt::LeftButton);
    EXPECT_FALSE(m_app->MainFrame()->isVisible()) << "Exit closes like the window's close button";
    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecordFiles(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(LogPage().RecordList()->model()->rowCount(), 2);
}

TEST_F(RunPagesTest, LongCopyShowsAProgressWindowThatCanCancel)
{
    // The window appears after about a second; its Cancel reaches the copy.
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr)
            return;
        shown = window->objectName();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        poll.stop();
    });
    poll.start(50);
    bool sawCancel = false;
    Backup().PerformFileOperation([&](CCopyMonitor& monitor) {
        for (int i = 0; i < 1000 && !monitor.IsCancelled(); ++i) {
            monitor.OnProgress({static_cast<std::uint64_t>(i), 1000, 0, 0, "/slow/file"});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sawCancel = monitor.IsCancelled();
    });
    EXPECT_EQ(shown, QStringLiteral("copyProgress"));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RunPagesTest, ShortCopyShowsNoProgressWindow)
{
    bool modalSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { modalSeen |= QApplication::activeModalWidget() != nullptr; });
    poll.start(10);
    Backup().PerformFileOperation([](CCopyMonitor&) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    EXPECT_FALSE(modalSeen);
}

TEST_F(RunPagesTest, CloseRequestDuringACopyWaitsForIt)
{
    bool visibleAfterRequest = false;
    QTimer::singleShot(100, [&] {
        m_app->MainFrame()->close();
        visibleAfterRequest = m_app->MainFrame()->isVisible();
    });
    Backup().PerformFileOperation([](CCopyMonitor&) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_app->MainFrame()->isVisible(); }, 2000))
        << "the close request goes through once the copy is over";
    EXPECT_TRUE(FileExists(DataFile("Zephyrcask10.dat")));
}
