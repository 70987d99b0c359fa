/*
 * Tests of the main window started on a test home folder: what it shows on start, its fixed size,
 * Ctrl+Tab switching, and the close sequence that saves the opened profile, the log and the
 * catalogue. It also covers a failed save, another instance holding the data folder, and SIGTERM.
 * Each test writes files into the home folder before Start(), acts through keys, menus, buttons or
 * close(), then checks the files left in the data folder and the message boxes shown. Loops call
 * m_app.reset() so that the next pass can start again on the same folder.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "CAppFixture.h"
#include "UserInput.h"
#include "qtbase/CDialogUnits.h"
#include "app/CMainFrame.h"
#include "qtbase/CProgressBar.h"
#include "app/CZephyrcaskView.h"
#include "app/CWindowHandOff.h"
#include "app/SessionEnd.h"
#include "pages/CDefinePage.h"
#include "pages/CLogRestorePage.h"
#include "pages/CPage.h"
#include "pages/CProfilesPage.h"
#include "platform/CInstanceLock.h"
#include "store/ArchiveCoding.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Bytes.h"

namespace {

// A socket file with no one listening, as a killed program leaves it.
void LeaveSocketFile(const std::string& path)
{
    // Zero-initialised, so the path copied without its terminator still ends in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, leaving room for that terminating zero.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Binding creates the socket file, and closing without listen or unlink leaves the file behind
    // with nothing answering on it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << path;
    ::close(fd);
}

using CShown = CScriptedMessageBox::CShown;

class WindowTest : public CAppFixture
{
protected:
    // A database folder that an earlier run left: one profile, one log record.
    void WriteEarlierData() const
    {
        // The catalogue holds the profile name, six values that the profile list shows as
        // "12/3/1999 14:5:9", an empty string, then 19 * 26 = 494 zero bytes.
        std::string catalogue;
        PutArchiveString(&catalogue, "Work");
        for (const int value : {12, 3, 1999, 14, 5, 9})
            PutArchiveInt(&catalogue, value);
        PutArchiveString(&catalogue, "");
        m_home.CreateFile("data/Zephyrcask10.dat", catalogue + std::string(19 * 26, '\0'));
        m_home.CreateFile("data/ZCLog.dat", Bytes("01 00 00 00 01 42 00 04 57 6F 72 6B 01 31 01 30"));
        std::string pathFile;
        // ZCPath.dat names the data folder that the program reads on start.
        PutArchiveString(&pathFile, m_home.Path("data/"));
        m_home.CreateFile("config/ZCPath.dat", pathFile);
    }

    // Starts with the profile "Docs" of one item in the slot, opened, and its item deleted on the Define
    // page when modified is set: the profile then has unsaved changes.
    void StartWithDocsOpened(int slot, bool modified)
    {
        // Sized slot + 1 so that "Docs" lands at index slot, with every earlier slot left default.
        std::vector<CSavedProfile> profiles(static_cast<std::size_t>(slot) + 1);
        profiles.back() = {"Docs", {{"/home/me/a", "/save/a", EItemKind::File}}, {}};
        WriteEarlierSession(profiles);
        ASSERT_TRUE(Start());
        OpenProfile(QStringLiteral("Docs"));
        if (!modified)
            return;
        // Tab 1 is the Define page; deleting row 0 removes the profile's only item.
        ShowTab(1);
        ClickRow(View().DefinePage()->ItemView(), 0);
        PressButton("deleteFileButton");
    }

    // Reads the saved profile file of the slot back from disk; if it cannot be loaded the
    // expectation fails and the count is 0.
    std::size_t SavedItemCount(int slot) const
    {
        std::vector<CProfileItem> items;
        EXPECT_TRUE(LoadProfileFile(Doc(), slot, items));
        return items.size();
    }
};

} // namespace

TEST_F(WindowTest, StartsWithTheDataOfTheDatabaseFolderAndTheProfilesTabShown)
{
    WriteEarlierData();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Zephyrcask"));
    // The pages were filled after the document had found its folder and read its files.
    QTreeWidget* list = View().ProfilesPage()->ProfileList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("12/3/1999 14:5:9"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Work"));
    EXPECT_EQ(View().LogRestorePage()->Log().Records().size(), 1u);
    EXPECT_TRUE(m_messages.Shown().empty());

    QTabBar* tabs = View().TabBar();
    ASSERT_EQ(tabs->count(), 4);
    const QStringList labels{QStringLiteral("Profiles"), QStringLiteral("Define"), QStringLiteral("Backup"),
                             QStringLiteral("Log / Restore")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), labels[i]);
        // Only the Profiles page, index 0, is shown at start.
        EXPECT_EQ(View().Page(i)->isVisible(), i == 0) << i;
    }
    const QRect firstTab = tabs->tabRect(0);
    // The page sits 5 pixels right of the first tab and 5 below it; QRect::bottom() is inclusive,
    // hence the + 1.
    EXPECT_EQ(View().Page(0)->pos(), QPoint(firstTab.left() + 5, firstTab.bottom() + 1 + 5));
    EXPECT_EQ(Frame().statusBar()->currentMessage(), QStringLiteral("Ready"));
}

TEST_F(WindowTest, WindowSizeFollowsTheProfilesList)
{
    ASSERT_TRUE(Start());
    const QSize list = View().ProfilesPage()->ProfileList()->size();
    // Width is twice the list's width and height 2.4 times its height, truncated: a 213 by 188
    // list gives 426 by 451 (451.2 cut down).
    EXPECT_EQ(Frame().size(), QSize(2 * list.width(), static_cast<int>(2.4 * list.height())));
    EXPECT_EQ(Frame().minimumSize(), Frame().maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(Frame().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(Frame().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    // With the classic base units the list is 213 by 188 pixels and the window 426 by 451.
    const CDialogUnits classic(6, 13);
    EXPECT_EQ(classic.MapRect(113, 17, 142, 116).size(), QSize(213, 188));
    EXPECT_EQ(CDialogUnits::FromFont(DialogFont()).BaseX(), 6);
    EXPECT_EQ(CDialogUnits::FromFont(DialogFont()).BaseY(), 13);
    // Holds only where the dialog font yields base units 6 and 13, as checked just above.
    EXPECT_EQ(Frame().size(), QSize(426, 451));
}

TEST_F(WindowTest, CtrlTabWrapsAroundBothWays)
{
    ASSERT_TRUE(Start());
    QTabBar* tabs = View().TabBar();
    // Starting on tab 0, four presses visit 1, 2 and 3, then wrap to 0; the backward run wraps
    // from 0 to 3.
    const int forward[] = {1, 2, 3, 0};
    for (const int expected : forward) {
        Key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(tabs->currentIndex(), expected);
        EXPECT_TRUE(View().Page(expected)->isVisible());
    }
    const int backward[] = {3, 2, 1, 0};
    for (const int expected : backward) {
        Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(tabs->currentIndex(), expected);
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(View().Page(i)->isVisible()) << "the old page is hidden";
}

TEST_F(WindowTest, CloseSequenceSavesTheOpenedProfileTheLogAndTheCatalogue)
{
    // Both data files are removed first, so finding them afterwards shows that the close sequence
    // wrote them.
    for (const bool modified : {true, false}) {
        SCOPED_TRACE(modified);
        ::unlink(DataFile("Zephyrcask10.dat").c_str());
        ::unlink(DataFile("ZCLog.dat").c_str());
        StartWithDocsOpened(4, modified);
        ChooseMenuItem(QStringLiteral("File"), QStringLiteral("Exit"));
        EXPECT_FALSE(Frame().isVisible());
        // ZCprofile4.dat appears in both passes, though its item count differs.
        EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat ZCprofile4.dat Zephyrcask10.dat");
        EXPECT_EQ(SavedItemCount(4), modified ? 0u : 1u) << "the profile is saved only when it was changed";
        EXPECT_FALSE(Doc().m_bProfileModified);
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Frame().statusBar()->currentMessage(), QStringLiteral("Ready"));
        // Ends this run so the next pass starts a fresh application on the same home folder.
        m_app.reset();
    }
}

TEST_F(WindowTest, FileErrorStopsTheCloseSequenceAndTheWindowStaysOpen)
{
    StartWithDocsOpened(2, true);
    ::unlink(DataFile("Zephyrcask10.dat").c_str());
    // A folder where the log file belongs cannot be replaced by a file.
    ::unlink(DataFile("ZCLog.dat").c_str());
    // Creating a file inside it makes ZCLog.dat a folder, so writing the log fails.
    m_home.CreateFile("data/ZCLog.dat/in the way", "x");
    Frame().close();
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "Zephyrcask");
    EXPECT_EQ(m_messages.Shown()[0].nType, MB_ICONSTOP);
    EXPECT_NE(m_messages.Shown()[0].strText.find(DataFile("ZCLog.dat")), std::string::npos);
    // The profile is saved before the log and the catalogue after it, so the failure leaves the
    // profile written and the catalogue absent.
    EXPECT_EQ(SavedItemCount(2), 0u) << "the steps before the failure ran";
    EXPECT_FALSE(FileExists(DataFile("Zephyrcask10.dat"))) << "the steps after it did not";

    ::unlink(DataFile("ZCLog.dat/in the way").c_str());
    ::rmdir(DataFile("ZCLog.dat").c_str());
    // With the folder gone, a second close runs the whole sequence and hides the window.
    Frame().close();
    EXPECT_FALSE(Frame().isVisible()) << "closing again, once the fault is gone, works";
}

// The folder's holder is no window that answers: a command-line run, or a window killed while a
// command-line run took the folder over, which left its socket behind.
TEST_F(WindowTest, SecondInstanceOnTheSameFolderSaysSoAndChangesNothing)
{
    m_home.CreateDir("data");
    // Holds the instance lock on the data folder for the whole test, so every Start here finds it
    // taken.
    const CInstanceLock first(m_home.Path("data/"));
    std::string pathFile;
    PutArchiveString(&pathFile, m_home.Path("data/"));
    m_home.CreateFile("config/ZCPath.dat", pathFile);
    const std::string socketPath = WindowSocketName(m_home.Path("data/")).toStdString();
    // With or without a leftover socket file, Start fails with one stop message, nothing is handed
    // to another window, and the data folder stays empty.
    for (const bool staleSocket : {false, true}) {
        SCOPED_TRACE(staleSocket ? "a socket left behind" : "no socket");
        if (staleSocket)
            LeaveSocketFile(socketPath);
        m_messages.Clear();
        EXPECT_FALSE(Start());
        EXPECT_FALSE(m_app->HandedToOpenWindow());
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0].nType, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(ListFolder(m_home.Path("data")), "");
        // Ends this run so the next pass starts a new application against the same lock.
        m_app.reset();
    }
    ::unlink(socketPath.c_str());
}

TEST(StatusProgress, BarSitsRightOfItsTextInTheFirstPane)
{
    // "Saving.." 44 pixels wide, a blank 3, the pane from (2, 2) to (300, 20).
    EXPECT_EQ(StatusProgressRect(44, 3, QRect(QPoint(2, 2), QPoint(300, 20)), 40),
              QRect(QPoint(56, 3), QPoint(153, 19)));
    // A zero last argument still yields a bar one pixel wide.
    EXPECT_EQ(StatusProgressRect(44, 3, QRect(QPoint(2, 2), QPoint(300, 20)), 0).width(), 1);
    // When the pane ends before the text does, the bar shrinks to a single column at x = 56.
    EXPECT_EQ(StatusProgressRect(44, 3, QRect(QPoint(2, 2), QPoint(40, 20)), 40).left(), 56);
    EXPECT_EQ(StatusProgressRect(44, 3, QRect(QPoint(2, 2), QPoint(40, 20)), 40).right(), 56);
}

TEST_F(WindowTest, TerminationSignalRunsTheCloseSequence)
{
    ASSERT_TRUE(Start());
    // Must run before raise(), so that SIGTERM goes to the close sequence and not to the default
    // handler.
    CloseOnSessionEnd(Frame());
    ::unlink(DataFile("ZCLog.dat").c_str());
    ::raise(SIGTERM);
    // qWaitFor keeps processing events until the window is hidden or 5000 ms pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame().isVisible(); }, 5000));
    // ZCLog.dat was removed before the signal, so finding it again shows that the close sequence
    // saved it.
    EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat Zephyrcask10.dat");
}
