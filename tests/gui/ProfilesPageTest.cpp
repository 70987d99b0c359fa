#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "CAppFixture.h"
#include "TreeItems.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFlatBitmapButton.h"
#include "controls/CShellTreeCtrl.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "pages/CProfilesPage.h"
#include "pages/CStatusArea.h"
#include "store/CZephyrcaskDoc.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

const char* const kNoSelection = "No selection made in Current Backup Profiles.\t\t\t\t  \n"
                                 "Click once on the profile to select it first.";

class ProfilesPageTest : public CAppFixture
{
public:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME");
        ::setenv("HOME", m_files.Path().substr(0, m_files.Path().size() - 1).c_str(), 1);
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        CAppFixture::TearDown();
        ::setenv("HOME", m_oldHome.c_str(), 1);
    }

    CZephyrcaskView& View() const { return *m_app->View(); }
    CProfilesPage& Profiles() const { return *View().ProfilesPage(); }
    CZephyrcaskDoc& Doc() const { return m_app->Doc(); }

    void Press(QWidget* page, const char* button) const
    {
        QTest::mouseClick(page->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
    }

    // New, with the dialog answered from a timer: the name typed, then O&K (or Cancel when name is null).
    void CreateProfile(const char* name, int second = 0)
    {
        m_clock.Set({2026, 12, 12, 10, 0, second});
        QTimer::singleShot(0, [name] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            if (name == nullptr) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("profileNameEdit")), QString::fromUtf8(name));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        Press(&Profiles(), "newButton");
    }

    void ClickRow(int row) const
    {
        QTreeWidget* list = Profiles().ProfileList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }

    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < Profiles().ProfileList()->topLevelItemCount(); ++row)
            names.append(Profiles().ProfileList()->topLevelItem(row)->text(1));
        return names;
    }

    CTempDir m_files;
    std::string m_oldHome;
};

} // namespace

TEST_F(ProfilesPageTest, ListedByCreationTimeNotBySlot)
{
    CreateProfile("First", 1);
    CreateProfile("Second", 2);
    CreateProfile("Third", 2); // the same second: after the one made before it
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(ReadWholeFile(DataFile("ZCprofile2.dat")), std::string(4, '\0'));

    ClickRow(0);
    m_messages.QueueAnswer(IDYES);
    Press(&Profiles(), "deleteButton");
    EXPECT_EQ(m_messages.Shown().back().strText, "You have selected First Profile for deletion.\t\t\t\t\t\t\t  \n"
                                                 "Are you sure you want to delete this profile ?");
    CreateProfile("Fourth", 9);
    EXPECT_EQ(Doc().m_strProfileName[0], "Fourth") << "the freed slot is taken";
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("Fourth")}));

    CreateProfile(nullptr);
    EXPECT_EQ(Names().size(), 3) << "a cancelled dialog changes nothing";
}

TEST_F(ProfilesPageTest, TwentyProfilesThenFull)
{
    for (int i = 0; i < 20; ++i)
        CreateProfile(("P" + std::to_string(i)).c_str(), i);
    EXPECT_TRUE(m_messages.Shown().empty());
    CreateProfile("One too many", 30);
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", "Profiles are full!", MB_ICONEXCLAMATION}}));
    EXPECT_EQ(Names().size(), 20);
}

TEST_F(ProfilesPageTest, BlankNameIsRefusedAndTheDialogStaysOpen)
{
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("profileNameEdit")), QStringLiteral("   "));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("profileNameEdit")), QStringLiteral("Named"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    Press(&Profiles(), "newButton");
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "INFO BOX");
    EXPECT_EQ(Names(), QStringList{QStringLiteral("   Named")});
}

TEST_F(ProfilesPageTest, SelectAndDeleteNeedAMouseClickOnARow)
{
    CreateProfile("A", 1);
    CreateProfile("B", 2);
    Press(&Profiles(), "selectButton");
    Press(&Profiles(), "deleteButton");
    // Keyboard moves do not count as a click.
    Profiles().ProfileList()->setFocus();
    QTest::keyClick(Profiles().ProfileList(), Qt::Key_Down);
    Press(&Profiles(), "selectButton");
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    for (const CShown& shown : m_messages.Shown())
        EXPECT_EQ(shown, (CShown{"INFO BOX", kNoSelection, MB_ICONINFORMATION}));

    // After a click, keyboard moves leave the clicked row remembered.
    ClickRow(1);
    QTest::keyClick(Profiles().ProfileList(), Qt::Key_Up);
    Press(&Profiles(), "selectButton");
    EXPECT_EQ(Doc().m_nOpenedProfile, 1);
    EXPECT_EQ(Profiles().OpenedProfileField()->text(), QStringLiteral("B"));

    // Delete, then Select without a new click.
    m_messages.Clear();
    ClickRow(0);
    m_messages.QueueAnswer(IDNO);
    Press(&Profiles(), "deleteButton");
    Press(&Profiles(), "selectButton");
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].strText, kNoSelection);
    EXPECT_EQ(Names().size(), 2) << "No keeps the profile";
}

TEST_F(ProfilesPageTest, UnsavedChangesAreOfferedBeforeNewAndSelect)
{
    CreateProfile("Docs", 1);
    ClickRow(0);
    Press(&Profiles(), "selectButton");
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        // An edit on the Define page leaves unsaved changes.
        View().DefinePage()->ItemList()->InsertItem(0, {"/src", "/dst", EItemKind::File});
        Doc().m_bProfileModified = true;
        m_messages.Clear();
        m_messages.QueueAnswer(answer);
        Press(&Profiles(), "selectButton");
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0].strCaption, "Changes not saved!");
        EXPECT_EQ(m_messages.Shown()[0].nType, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(ReadWholeFile(DataFile("ZCprofile0.dat")).size(), answer == IDYES ? 14u : 4u);
        ::unlink(DataFile("ZCprofile0.dat").c_str());
        CreateEmptyProfileFile(Doc(), 0);
    }

    View().DefinePage()->ItemList()->InsertItem(0, {"/src", "/dst", EItemKind::File});
    Doc().m_bProfileModified = true;
    m_messages.Clear();
    m_messages.QueueAnswer(IDYES);
    CreateProfile("Other", 2);
    EXPECT_EQ(m_messages.Shown().at(0).strCaption, "Changes not saved!");
    EXPECT_EQ(ReadWholeFile(DataFile("ZCprofile0.dat")).size(), 14u);
    // New closes the opened profile: nothing is left to add to or save.
    EXPECT_EQ(Doc().m_nOpenedProfile, -1);
    EXPECT_FALSE(Doc().m_bProfileModified);
    EXPECT_EQ(View().DefinePage()->ItemList()->rowCount(), 0);
    EXPECT_EQ(View().BackupPage()->StatusArea()->Word(), QStringLiteral("Waiting"));
}

TEST_F(ProfilesPageTest, RenamedProfileIsNotFoundByItsOldRow)
{
    CreateProfile("Docs", 1);
    ClickRow(0);
    Press(&Profiles(), "selectButton");
    QTest::keyClicks(View().BackupPage()->NameField(), QStringLiteral(" renamed"));
    ClickRow(0);
    Press(&Profiles(), "selectButton");
    EXPECT_EQ(m_messages.Shown().back(), (CShown{"ERROR 7366", "Could not find selected Profile", MB_ICONEXCLAMATION}));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Docs")}) << "rows keep the names they were inserted with";
    EXPECT_EQ(Profiles().OpenedProfileField()->text(), QString());
}

TEST_F(ProfilesPageTest, SelectNeverShowsAnotherProfilesItems)
{
    CreateProfile("Good", 1);
    CreateProfile("Broken", 2);
    SaveProfileFile(Doc(), 0, {{"/good/a", "/save/a", EItemKind::File}});
    ClickRow(0);
    Press(&Profiles(), "selectButton");
    ASSERT_EQ(View().BackupPage()->ItemList()->rowCount(), 1);

    // Broken's file cannot be opened (a folder stands in its place).
    ::unlink(DataFile("ZCprofile1.dat").c_str());
    m_home.CreateFile("data/ZCprofile1.dat/x", "x");
    ClickRow(1);
    Press(&Profiles(), "selectButton");
    EXPECT_EQ(m_messages.Shown().back().strText, "Cannot open profile file !! ERROR 1644");
    EXPECT_EQ(Doc().m_nOpenedProfile, 1);
    EXPECT_EQ(View().DefinePage()->ItemList()->rowCount(), 0);
    EXPECT_EQ(View().BackupPage()->ItemList()->rowCount(), 0);
    EXPECT_EQ(View().LogRestorePage()->RestoreList()->rowCount(), 0);
}

TEST_F(ProfilesPageTest, DeletingTheOpenedProfileClosesIt)
{
    CreateProfile("Docs", 1);
    ClickRow(0);
    Press(&Profiles(), "selectButton");
    View().DefinePage()->ItemList()->InsertItem(0, {"/src", "/dst", EItemKind::File});
    ClickRow(0);
    m_messages.QueueAnswer(IDYES);
    Press(&Profiles(), "deleteButton");
    EXPECT_EQ(Doc().m_nOpenedProfile, -1);
    EXPECT_EQ(View().DefinePage()->ItemList()->rowCount(), 0);
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(ReadWholeFile(DataFile("ZCprofile0.dat")), std::string(4, '\0')) << "the file stays";
}

TEST_F(ProfilesPageTest, TheWholeCycleFromTheWindow)
{
    m_files.CreateFile("Report.doc", "report v1");
    m_files.CreateFile("Letters/one.txt", "one");
    m_files.CreateDir("Save");
    QTabBar* tabs = View().TabBar();

    CreateProfile("Docs", 1);
    ClickRow(0);
    Press(&Profiles(), "selectButton");

    tabs->setCurrentIndex(1);
    CDefinePage& define = *View().DefinePage();
    define.SourceTree()->DesktopItem()->setExpanded(true);
    define.DestinationTree()->DesktopItem()->setExpanded(true);
    define.DestinationTree()->setCurrentItem(
        ChildNamed(define.DestinationTree()->DesktopItem(), QStringLiteral("Save")));
    for (const char* name : {"Report.doc", "Letters"}) {
        define.SourceTree()->setCurrentItem(ChildNamed(define.SourceTree()->DesktopItem(), QString::fromUtf8(name)));
        Press(&define, "addButton");
    }
    Press(&define, "saveButton");

    tabs->setCurrentIndex(2);
    CBackupPage& backup = *View().BackupPage();
    QTest::keyClicks(backup.CommentsField(), QStringLiteral("weekly"));
    QTest::mouseClick(backup.BackupButton(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(ReadWholeFile(m_files.Path("Save/Report.doc")), "report v1");
    EXPECT_EQ(ReadWholeFile(m_files.Path("Save/Letters/one.txt")), "one");

    m_files.CreateFile("Report.doc", "report v2, not wanted");
    m_files.CreateFile("Letters/new since.txt", "gone after the restore");
    tabs->setCurrentIndex(3);
    m_messages.QueueAnswer(IDYES);
    QTest::mouseClick(View().LogRestorePage()->findChild<CFlatBitmapButton*>(QStringLiteral("restoreButton")),
                      Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(ReadWholeFile(m_files.Path("Report.doc")), "report v1");
    EXPECT_EQ(ListFolder(m_files.Path("Letters")), "one.txt");

    Press(View().LogRestorePage(), "exitButton");
    EXPECT_FALSE(m_app->MainFrame()->isVisible());
    EXPECT_EQ(m_messages.Shown().size(), 1u) << "only the restore's warning was asked";

    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Docs")});
    ClickRow(0);
    Press(&Profiles(), "selectButton");
    EXPECT_EQ(View().BackupPage()->ItemList()->rowCount(), 2);
    EXPECT_EQ(View().BackupPage()->CommentsField()->text(), QStringLiteral("weekly"));
    const auto& records = View().LogRestorePage()->Log().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].strType, "B");
    EXPECT_EQ(records[1].strType, "R");
    for (const CLogRecord& record : records) {
        EXPECT_EQ(record.strProfile, "Docs");
        EXPECT_EQ(record.strFiles, "1");
        EXPECT_EQ(record.strFolders, "1");
    }
}
