#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdlib>

#include "CAppFixture.h"
#include "TreeItems.h"
#include "UserInput.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFlatBitmapButton.h"
#include "controls/CFolderTreeCtrl.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "pages/CProfilesPage.h"
#include "store/CZephyrcaskDoc.h"
#include "support/RunProgram.h"

namespace {

// The typical use from a fresh start to the next start, on a home of the test's own: a profile made,
// filled from the trees, saved, backed up, the originals changed, restored, a log record deleted, closed.
class WholeCycleTest : public CAppFixture
{
public:
    void SetUp() override
    {
        CAppFixture::SetUp();
        m_files.CreateFile("Report.doc", "report v1");
        m_files.CreateFile("Letters/one.txt", "one");
        m_files.CreateDir("Save");
        ASSERT_TRUE(Start());
    }

    void ChangeTheOriginals() const
    {
        m_files.CreateFile("Report.doc", "report v2, not wanted");
        m_files.CreateFile("Letters/new since.txt", "gone after the restore");
    }

    // What the cycle leaves: the copies made, the originals restored, and after a new start the profile
    // with its items and comment, and the one log record left (the restore's).
    void ExpectTheCycleDone()
    {
        EXPECT_EQ(ReadWholeFile(m_files.Path("Save/Report.doc")), "report v1");
        EXPECT_EQ(ReadWholeFile(m_files.Path("Save/Letters/one.txt")), "one");
        EXPECT_EQ(ReadWholeFile(m_files.Path("Report.doc")), "report v1");
        EXPECT_EQ(ListFolder(m_files.Path("Letters")), "one.txt");
        EXPECT_FALSE(Frame().isVisible()) << "Exit closes the window";
        EXPECT_EQ(m_messages.Shown().size(), 1u) << "only the restore's warning was asked";

        m_app.reset();
        ASSERT_TRUE(Start());
        OpenProfile(QStringLiteral("Docs"));
        EXPECT_EQ(View().BackupPage()->ItemList()->rowCount(), 2);
        EXPECT_EQ(View().BackupPage()->CommentsField()->text(), QStringLiteral("weekly"));
        const auto& records = View().LogRestorePage()->Log().Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].strType, "R");
        EXPECT_EQ(records[0].strProfile, "Docs");
        EXPECT_EQ(records[0].strFiles, "1");
        EXPECT_EQ(records[0].strFolders, "1");
    }

    // On the Define page, by clicks: the file and the folder of the home into Save, then Save.
    void AddReportAndLettersToSaveByMouse()
    {
        ShowTab(1);
        CShellTreeCtrl* source = View().DefinePage()->SourceTree();
        CShellTreeCtrl* destination = View().DefinePage()->DestinationTree();
        DoubleClickItem(source, source->DesktopItem());
        DoubleClickItem(destination, destination->DesktopItem());
        ClickItem(destination, ChildNamed(destination->DesktopItem(), QStringLiteral("Save")));
        for (const char* name : {"Report.doc", "Letters"}) {
            ClickItem(source, ChildNamed(source->DesktopItem(), QString::fromUtf8(name)));
            PressButton("addButton");
        }
        PressButton("saveButton");
    }

    // Alt and a button's underlined letter: the button is pressed on screen for a moment, then clicked.
    void Mnemonic(char letter, const char* button) const
    {
        QSignalSpy clicked(Button(button), &QAbstractButton::clicked);
        AltKey(letter);
        EXPECT_TRUE(clicked.count() > 0 || clicked.wait(2000)) << button;
    }
};

} // namespace

TEST_F(WholeCycleTest, ByMouseAlone)
{
    CreateProfile("Docs", 1);
    OpenProfile(QStringLiteral("Docs"));

    AddReportAndLettersToSaveByMouse();

    ShowTab(2);
    Click(View().BackupPage()->CommentsField());
    Type(QStringLiteral("weekly"));
    Click(View().BackupPage()->BackupButton());

    ChangeTheOriginals();
    ShowTab(3);
    ClickRow(View().LogRestorePage()->RecordList(), 0);
    m_messages.QueueAnswer(IDYES);
    PressButton("restoreButton");
    PressButton("deleteLogRecord");
    PressButton("exitButton");
    ExpectTheCycleDone();
}

TEST_F(WholeCycleTest, ByKeyboardAlone)
{
    // The Profiles page has the focus on its list; New is Alt+N, and in the dialog O&K is Alt+K.
    WhenModal([](QWidget*) {
        Type(QStringLiteral("Docs"));
        AltKey('k');
    });
    Mnemonic('n', "newButton");
    // Alt+N pressed New without taking the keys from the list, which has them again once the dialog is gone.
    Key(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), View().ProfilesPage()->ProfileList());
    Key(Qt::Key_Space);
    Mnemonic('s', "selectButton");

    // Define: the source tree has the focus. Down to the desktop folder, open it, and type to find.
    Key(Qt::Key_Tab, Qt::ControlModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Type(QStringLiteral("Report"));
    Key(Qt::Key_Tab); // the destination tree, where "Other machines" follows the desktop folder
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Type(QStringLiteral("Save"));
    Mnemonic('a', "addButton");
    // Alt+A left the keys in the destination tree: back to the source tree, where folders come first.
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), View().DefinePage()->SourceTree());
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Mnemonic('a', "addButton");
    Mnemonic('s', "saveButton");

    // Backup: the name field has the focus; the comments field and the Backup button follow.
    Key(Qt::Key_Tab, Qt::ControlModifier);
    Key(Qt::Key_Tab);
    Type(QStringLiteral("weekly"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Space);

    // Log / Restore: the record list has the focus; Space picks its row, Tab goes on to RESTORE!.
    ChangeTheOriginals();
    Key(Qt::Key_Tab, Qt::ControlModifier);
    Key(Qt::Key_Home);
    Key(Qt::Key_Space);
    Key(Qt::Key_Tab); // Delete log record
    Key(Qt::Key_Tab); // the profile name
    Key(Qt::Key_Tab); // RESTORE!
    m_messages.QueueAnswer(IDYES);
    Key(Qt::Key_Space);
    Mnemonic('d', "deleteLogRecord");
    AltKey('e');
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame().isVisible(); }));
    ExpectTheCycleDone();
}

// A profile made from the command line is, file for file, the profile the window makes.
TEST_F(WholeCycleTest, TheCommandLineMakesTheFilesTheWindowMakes)
{
    CreateProfile("Docs", 1);
    OpenProfile(QStringLiteral("Docs"));
    ShowTab(2);
    Click(View().BackupPage()->CommentsField());
    Type(QStringLiteral("daily"));
    AddReportAndLettersToSaveByMouse();
    ChooseMenuItem(QStringLiteral("File"), QStringLiteral("Exit"));
    ASSERT_FALSE(Frame().isVisible());

    CTempDir cli;
    const auto run = [&cli](std::vector<std::string> args) {
        args.insert(args.begin(), {"--database", cli.Path()});
        const CProgramResult result = RunProgram(
            ZC_CLI_PATH, args, {{"XDG_CONFIG_HOME", cli.Path("config")}, {"XDG_DATA_HOME", cli.Path("data")}});
        EXPECT_EQ(result.nExitCode, 0) << result.strErr;
    };
    run({"new", "Docs", "--comment", "daily"});
    run({"add", "Docs", m_files.Path("Report.doc"), m_files.Path("Save")});
    run({"add", "Docs", m_files.Path("Letters"), m_files.Path("Save")});

    EXPECT_EQ(ReadWholeFile(cli.Path("ZCprofile0.dat")), ReadWholeFile(DataFile("ZCprofile0.dat")));
    // The catalogues, the creation time aside: the window's, given the command line's time, written again.
    CZephyrcaskDoc fromCli(m_messages, m_clock, {});
    fromCli.LoadCatalogue(cli.Path("Zephyrcask10.dat"));
    CZephyrcaskDoc fromWindow(m_messages, m_clock, {});
    fromWindow.LoadCatalogue(DataFile("Zephyrcask10.dat"));
    EXPECT_EQ(fromWindow.m_nCreatedSecond[0], 1);
    fromWindow.m_nCreatedYear = fromCli.m_nCreatedYear;
    fromWindow.m_nCreatedMonth = fromCli.m_nCreatedMonth;
    fromWindow.m_nCreatedDay = fromCli.m_nCreatedDay;
    fromWindow.m_nCreatedHour = fromCli.m_nCreatedHour;
    fromWindow.m_nCreatedMinute = fromCli.m_nCreatedMinute;
    fromWindow.m_nCreatedSecond = fromCli.m_nCreatedSecond;
    CTempDir rewritten;
    fromWindow.m_strDatabaseFolder = rewritten.Path();
    fromWindow.SaveCatalogue();
    EXPECT_EQ(ReadWholeFile(rewritten.Path("Zephyrcask10.dat")), ReadWholeFile(cli.Path("Zephyrcask10.dat")));
}
