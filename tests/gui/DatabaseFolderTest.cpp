#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <unistd.h>

#include "CAppFixture.h"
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

// Answers the folder picker when it appears: shows folder, then presses Select (or Cancel for "").
class CPickerScript final : public QObject
{
public:
    explicit CPickerScript(std::string folder) : m_strFolder(std::move(folder))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal->objectName() != QStringLiteral("folderDialog"))
                return;
            auto* picker = static_cast<CFolderDialog*>(modal);
            m_poll.stop();
            if (m_strFolder.empty()) {
                QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
                return;
            }
            picker->ShowFolder(m_strFolder);
            QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("selectButton")), Qt::LeftButton);
        });
        m_poll.start(20);
    }

private:
    std::string m_strFolder;
    QTimer m_poll;
};

class DatabaseFolderTest : public CAppFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        CZephyrcaskDoc& doc = m_app->Doc();
        doc.m_strProfileName[2] = "Docs";
        doc.m_nCreatedYear[2] = 2026;
        SaveProfileFile(doc, 2, {{"/home/me/a", "/save/a", EItemKind::File}});
    }

    // Runs the command with the picker answered by folder and the message boxes by answers.
    void Change(const std::string& folder, std::initializer_list<int> answers)
    {
        for (const int answer : answers)
            m_messages.QueueAnswer(answer);
        CPickerScript picker(folder);
        m_app->OnSetDatabaseFolder();
    }

    std::string PathFileFolder() const
    {
        const std::string bytes = ReadWholeFile(m_home.Path("config/ZCPath.dat"));
        return bytes.substr(1);
    }
};

} // namespace

TEST(FolderDialog, AnswersWithTheFolderShownOrNothing)
{
    CTempDir dir;
    dir.CreateDir("picked/inner");
    const struct
    {
        const char* name;
        std::function<void(CFolderDialog&)> act;
        bool accepted;
        std::string result;
    } cases[] = {
        {"a folder", [&](CFolderDialog& d) { d.ShowFolder(dir.Path("picked")); }, true, dir.Path("picked")},
        {"the root", [](CFolderDialog& d) { d.ShowFolder("/"); }, true, "/"},
        {"a double click into a sub-folder",
         [&](CFolderDialog& d) {
             d.ShowFolder(dir.Path("picked"));
             auto* list = d.findChild<QListWidget*>(QStringLiteral("folderList"));
             QListWidgetItem* inner = list->findItems(QStringLiteral("inner"), Qt::MatchExactly).value(0);
             ASSERT_NE(inner, nullptr);
             emit list->itemDoubleClicked(inner);
         },
         true, dir.Path("picked/inner")},
        {"cancel", [](CFolderDialog&) {}, false, "untouched"},
    };
    for (const auto& c : cases) {
        std::string result = "untouched";
        CFolderDialog dialog(&result, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose folder"));
        char current[4096];
        EXPECT_EQ(dialog.ShownFolder(), ::getcwd(current, sizeof current)) << "opens in the current folder";
        c.act(dialog);
        QTimer::singleShot(0, &dialog, [&] {
            const char* button = c.accepted ? "selectButton" : "cancelButton";
            QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST_F(DatabaseFolderTest, ConfirmedChangeTakesEverythingAlongAtOnce)
{
    const std::string moved = m_home.CreateDir("moved");
    Change(moved, {IDOK, IDYES, IDOK});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[1].strText, "You have selected folder\t\t                \n" + moved +
                                                 "/\t\t\t\t\t    \nas the Zephyrcask database folder.\t\t\t\t\t    \n"
                                                 "Is this correct ?");
    EXPECT_EQ(m_messages.Shown()[2].strText.substr(0, 43), "Database folder path change was successful.");
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, moved + "/");
    EXPECT_EQ(PathFileFolder(), moved + "/") << "the path file holds the new folder at once";
    EXPECT_EQ(ListFolder(moved), "ZCLog.dat ZCprofile2.dat Zephyrcask10.dat");
    EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat ZCprofile2.dat") << "the old files stay";

    // The profile opens with its items from the new folder, and the next start uses it.
    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, moved + "/");
    QTreeWidget* list = m_app->View()->ProfilesPage()->ProfileList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QTest::mouseClick(m_app->View()->ProfilesPage()->findChild<QPushButton*>(QStringLiteral("selectButton")),
                      Qt::LeftButton);
    EXPECT_EQ(m_app->View()->BackupPage()->ItemList()->rowCount(), 1);
}

TEST_F(DatabaseFolderTest, NoOrCancelChangesNothing)
{
    const std::string moved = m_home.CreateDir("moved");
    const std::string pathFile = ReadWholeFile(m_home.Path("config/ZCPath.dat"));
    Change(moved, {IDOK, IDNO});
    Change("", {IDOK});
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, m_home.Path("data/"));
    EXPECT_EQ(ReadWholeFile(m_home.Path("config/ZCPath.dat")), pathFile);
    EXPECT_EQ(ListFolder(moved), "");
}

TEST_F(DatabaseFolderTest, FolderWithDataOfItsOwnIsReplacedOnlyAfterAsking)
{
    const std::string other = m_home.CreateDir("other");
    m_home.CreateFile("other/ZCLog.dat", std::string(4, '\0'));
    Change(other, {IDOK, IDYES, IDNO});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[2].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, m_home.Path("data/"));
    EXPECT_EQ(ListFolder(other), "ZCLog.dat");

    m_messages.Clear();
    Change(other, {IDOK, IDYES, IDYES, IDOK});
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, other + "/");
    EXPECT_EQ(ListFolder(other), "ZCLog.dat ZCprofile2.dat Zephyrcask10.dat");
}

TEST_F(DatabaseFolderTest, UnwritableFolderEndsWithTheFileErrorAndNothingLost)
{
    const std::string locked = m_home.CreateDir("locked");
    const std::string pathFile = ReadWholeFile(m_home.Path("config/ZCPath.dat"));
    CReadOnlyFolder readOnly(locked);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    Change(locked, {IDOK, IDYES});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[2].nType, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(m_app->Doc().m_strDatabaseFolder, m_home.Path("data/"));
    EXPECT_EQ(ReadWholeFile(m_home.Path("config/ZCPath.dat")), pathFile);
    EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat ZCprofile2.dat");
}

namespace {

// The path file names a folder on a drive that is not plugged in.
class UnopenedDatabaseFolderTest : public CAppFixture
{
protected:
    void SetUp() override
    {
        std::string pathFile;
        PutArchiveString(&pathFile, m_strUnplugged);
        m_home.CreateFile("config/ZCPath.dat", pathFile);
    }

    void Change(const std::string& folder, std::initializer_list<int> answers)
    {
        for (const int answer : answers)
            m_messages.QueueAnswer(answer);
        CPickerScript picker(folder);
        m_app->OnSetDatabaseFolder();
    }

    const std::string m_strUnplugged = m_home.Path("media/usb/zephyrcask/");
};

} // namespace

TEST_F(UnopenedDatabaseFolderTest, WindowStartsSaysWhyAndClosingWritesNothing)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CScriptedMessageBox::CShown>{
                  {"Zephyrcask",
                   "Zephyrcask cannot open its database folder:\n" + m_strUnplugged +
                       " was not found.\nNothing was read from it. Choose another one with File > Set Zephyrcask "
                       "database folder.",
                   MB_OK | MB_ICONSTOP}}));
    EXPECT_TRUE(m_app->MainFrame()->isVisible());
    m_app->MainFrame()->close();
    EXPECT_FALSE(m_app->MainFrame()->isVisible());
    EXPECT_EQ(ListFolder(m_home.Path()), "config");
    EXPECT_EQ(m_messages.Shown().size(), 1u);
}

TEST_F(UnopenedDatabaseFolderTest, ChangesMadeWithoutAFolderAreKeptUntilAnotherOneIsChosen)
{
    ASSERT_TRUE(Start());
    m_app->Doc().m_strComment[0] = "written while the drive was away";
    m_app->MainFrame()->close();
    EXPECT_TRUE(m_app->MainFrame()->isVisible()) << "the change cannot be saved, so the window stays";
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].nType, MB_OK | MB_ICONSTOP);

    const std::string other = m_home.CreateDir("other");
    m_messages.Clear();
    Change(other, {IDOK, IDYES, IDOK});
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(m_messages.Shown()[2].strText.substr(0, 43), "Database folder path change was successful.");
    EXPECT_TRUE(m_app->Doc().IsDatabaseFolderOpen());
    EXPECT_EQ(ListFolder(other), "ZCLog.dat Zephyrcask10.dat");
    m_app->MainFrame()->close();
    EXPECT_FALSE(m_app->MainFrame()->isVisible());
    EXPECT_FALSE(FileExists(m_home.Path("media")));

    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->Doc().m_strComment[0], "written while the drive was away");
}
