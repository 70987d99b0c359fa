/*
 * Tests the File command that moves the database folder, and the folder picker it uses. The
 * FolderDialog tests run the picker alone in a temporary folder. The other tests start the program
 * and queue message box answers in the order the boxes appear. They then check the texts shown,
 * the document's folder, the path file under config and the files in each folder.
 * DatabaseFolderTest starts over an earlier session holding only Docs. UnopenedDatabaseFolderTest
 * starts instead from a path file naming a folder that does not exist.
 */
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <unistd.h>

#include "CAppFixture.h"
#include "FolderPicker.h"
#include "UserInput.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFolderDialog.h"
#include "pages/CBackupPage.h"
#include "pages/CItemListModel.h"
#include "pages/CProfilesPage.h"
#include "store/ArchiveCoding.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Faults.h"

namespace {

// Runs File > Set Zephyrcask database folder, with the picker answered by folder and the message boxes
// by answers.
class CFolderCommandFixture : public CAppFixture
{
protected:
    // The answers and the picker's folder are set up before the menu item is chosen, because each
    // box and the picker take their answer as they open. An empty folder leaves the picker
    // unaccepted, as in the cancel case of the dialog test.
    void Change(const std::string& folder, std::initializer_list<int> answers)
    {
        for (const int answer : answers)
            m_messages.QueueAnswer(answer);
        AnswerPicker(folder);
        ChooseMenuItem(QStringLiteral("File"), QStringLiteral("Set Zephyrcask database folder"));
    }
};

class DatabaseFolderTest : public CFolderCommandFixture
{
public:
    void SetUp() override
    {
        CAppFixture::SetUp();
        // Two empty entries leave slots 0 and 1 free, so Docs is in slot 2; that is why
        // ZCprofile2.dat appears in the folder listings.
        WriteEarlierSession({{}, {}, {"Docs", {{"/home/me/a", "/save/a", EItemKind::File}}, {}}});
        ASSERT_TRUE(Start());
    }

    std::string PathFileFolder() const
    {
        const std::string bytes = ReadWholeFile(m_home.Path("config/ZCPath.dat"));
        // The first byte of the path file is skipped, and the rest is compared as the folder path.
        return bytes.substr(1);
    }
};

} // namespace

TEST(FolderDialog, AnswersWithTheFolderShownOrNothing)
{
    CTempDir dir;
    dir.CreateDir("picked/inner");
    // result starts as "untouched", so a cancel that writes nothing can be told apart from an
    // accepted answer.
    const struct
    {
        const char* name;
        std::string walkTo;
        bool accepted;
        std::string result;
    } cases[] = {
        {"a folder", dir.Path("picked"), true, dir.Path("picked")},
        {"the root", "/", true, "/"},
        {"a double click into a sub-folder", dir.Path("picked/inner"), true, dir.Path("picked/inner")},
        {"cancel", "", false, "untouched"},
    };
    for (const auto& c : cases) {
        std::string result = "untouched";
        CFolderDialog dialog(&result, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose folder"));
        char current[4096];
        // The picker must open in the process's working folder, as getcwd reports it.
        EXPECT_EQ(dialog.ShownFolder(), ::getcwd(current, sizeof current)) << "opens in the current folder";
        AnswerPicker(c.walkTo);
        // exec runs the dialog modally and returns once the answer set up by AnswerPicker has
        // closed it.
        EXPECT_EQ(dialog.exec() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(FolderDialog, ListsFoldersAndLinksToFoldersInAFileManagersOrder)
{
    CTempDir dir;
    // The expected order below: ".." first, case ignored (A before b), numbers by value (item9
    // before item10), the link to a folder listed, and hidden folders last. The plain file and the
    // broken link are not listed.
    for (const char* name : {"b", "A", "item10", "item9", ".hidden", "c"})
        dir.CreateDir(name);
    dir.CreateFile("a file", "not listed");
    ASSERT_EQ(::symlink(dir.Path("c").c_str(), dir.Path("link to c").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("missing").c_str(), dir.Path("broken").c_str()), 0);
    std::string result;
    CFolderDialog dialog(&result, nullptr);
    // Given without the trailing slash that Path() returns.
    dialog.ShowFolder(dir.Path().substr(0, dir.Path().size() - 1));
    QStringList shown;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("folderList"));
    for (int row = 0; row < list->count(); ++row)
        shown.append(list->item(row)->text());
    EXPECT_EQ(shown.join(QLatin1Char('|')), QStringLiteral("..|A|b|c|item9|item10|link to c|.hidden"));
}

TEST_F(DatabaseFolderTest, ConfirmedChangeTakesEverythingAlongAtOnce)
{
    const std::string moved = m_home.CreateDir("moved");
    // Three boxes are answered. The second asks to confirm the chosen folder, shown with a slash
    // added, and the third reports success.
    Change(moved, {IDOK, IDYES, IDOK});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[1].strText, "You have selected folder\t\t                \n" + moved +
                                                 "/\t\t\t\t\t    \nas the Zephyrcask database folder.\t\t\t\t\t    \n"
                                                 "Is this correct ?");
    EXPECT_EQ(m_messages.Shown()[2].strText.substr(0, 43), "Database folder path change was successful.");
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, moved + "/");
    EXPECT_EQ(PathFileFolder(), moved + "/") << "the path file holds the new folder at once";
    // Listings are space-separated. All three data files are copied into the new folder, and the
    // originals stay where they were.
    EXPECT_EQ(ListFolder(moved), "ZCLog.dat ZCprofile2.dat Zephyrcask10.dat");
    EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat ZCprofile2.dat Zephyrcask10.dat") << "the old files stay";

    // The profile opens with its items from the new folder, and the next start uses it.
    m_app.reset();
    // A fresh start must read the new folder from the path file and load Docs' one item from
    // there.
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, moved + "/");
    ASSERT_EQ(View().ProfilesPage()->ProfileList()->topLevelItemCount(), 1);
    OpenProfile(QStringLiteral("Docs"));
    EXPECT_EQ(View().BackupPage()->ItemList()->rowCount(), 1);
}

TEST_F(DatabaseFolderTest, NoOrCancelChangesNothing)
{
    const std::string moved = m_home.CreateDir("moved");
    const std::string pathFile = ReadWholeFile(m_home.Path("config/ZCPath.dat"));
    // The first run answers No at the confirmation. The second run leaves the picker unaccepted
    // after one box. Neither changes the folder, the path file or moved.
    Change(moved, {IDOK, IDNO});
    Change("", {IDOK});
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, m_home.Path("data/"));
    EXPECT_EQ(ReadWholeFile(m_home.Path("config/ZCPath.dat")), pathFile);
    EXPECT_EQ(ListFolder(moved), "");
}

TEST_F(DatabaseFolderTest, FolderWithDataOfItsOwnIsReplacedOnlyAfterAsking)
{
    const std::string other = m_home.CreateDir("other");
    // A ZCLog.dat already in the target brings a third, Yes/No question; answering No keeps the
    // old folder and leaves that file alone.
    m_home.CreateFile("other/ZCLog.dat", std::string(4, '\0'));
    Change(other, {IDOK, IDYES, IDNO});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[2].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, m_home.Path("data/"));
    EXPECT_EQ(ListFolder(other), "ZCLog.dat");

    m_messages.Clear();
    // Yes to the replacement leads to a fourth box, answered OK. The folder then holds the same
    // three files as the old one.
    Change(other, {IDOK, IDYES, IDYES, IDOK});
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, other + "/");
    EXPECT_EQ(ListFolder(other), "ZCLog.dat ZCprofile2.dat Zephyrcask10.dat");
}

TEST_F(DatabaseFolderTest, UnwritableFolderEndsWithTheFileErrorAndNothingLost)
{
    const std::string locked = m_home.CreateDir("locked");
    const std::string pathFile = ReadWholeFile(m_home.Path("config/ZCPath.dat"));
    CReadOnlyFolder readOnly(locked);
    // If the folder cannot be made read-only on this system, the test is skipped with the reason.
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    Change(locked, {IDOK, IDYES});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    // The third box is a stop error. The folder, the path file and the old data all stay as they
    // were.
    EXPECT_EQ(m_messages.Shown()[2].nType, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, m_home.Path("data/"));
    EXPECT_EQ(ReadWholeFile(m_home.Path("config/ZCPath.dat")), pathFile);
    EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat ZCprofile2.dat Zephyrcask10.dat");
}

namespace {

// The path file names a folder on a drive that is not plugged in.
class UnopenedDatabaseFolderTest : public CFolderCommandFixture
{
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        std::string pathFile;
        PutArchiveString(&pathFile, m_strUnplugged);
        m_home.CreateFile("config/ZCPath.dat", pathFile);
    }

    // Never created. Initialised after the base class, so m_home already exists here.
    const std::string m_strUnplugged = m_home.Path("media/usb/zephyrcask/");
};

} // namespace

TEST_F(UnopenedDatabaseFolderTest, WindowStartsSaysWhyAndClosingWritesNothing)
{
    ASSERT_TRUE(Start());
    // Start still succeeds, and exactly one stop box names the missing folder.
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CScriptedMessageBox::CShown>{
                  {"Zephyrcask",
                   "Zephyrcask cannot open its database folder:\n" + m_strUnplugged +
                       " was not found.\nNothing was read from it. Choose another one with File > Set Zephyrcask "
                       "database folder.",
                   MB_OK | MB_ICONSTOP}}));
    EXPECT_TRUE(Frame().isVisible());
    Frame().close();
    EXPECT_FALSE(Frame().isVisible());
    // Closing writes nothing: the home folder still holds only config, with the path file.
    EXPECT_EQ(ListFolder(m_home.Path()), "config");
    EXPECT_EQ(m_messages.Shown().size(), 1u);
}

TEST_F(UnopenedDatabaseFolderTest, ChangesMadeWithoutAFolderAreKeptUntilAnotherOneIsChosen)
{
    ASSERT_TRUE(Start());
    // A new profile goes into the catalogue; its empty definition file has nowhere to go.
    CreateProfile("Made while away", 1);
    // The new profile's definition file cannot be written, so a second stop box appears. Closing
    // then shows a third, and the window stays open.
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].nType, MB_ICONSTOP);
    Frame().close();
    EXPECT_TRUE(Frame().isVisible()) << "the change cannot be saved, so the window stays";
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[2].nType, MB_ICONSTOP);

    const std::string other = m_home.CreateDir("other");
    m_messages.Clear();
    Change(other, {IDOK, IDYES, IDOK});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[2].strText.substr(0, 43), "Database folder path change was successful.");
    EXPECT_TRUE(Doc().IsDatabaseFolderOpen());
    // The new folder gets the log and the catalogue but no profile file, and the missing folder is
    // never created. After a restart, the profile made while away is in slot 0.
    EXPECT_EQ(ListFolder(other), "ZCLog.dat Zephyrcask10.dat");
    Frame().close();
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_FALSE(FileExists(m_home.Path("media")));

    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Doc().m_strProfileName[0], "Made while away");
}
