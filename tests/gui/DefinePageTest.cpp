#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

#include "CAppFixture.h"
#include "TreeItems.h"
#include "app/CZephyrcaskView.h"
#include "controls/CShellTreeCtrl.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Bytes.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

const char* const kClickOnceText =
    "Click once on a file in the \"Select file to backup\"\t\t\t\t  \nbox to select a file/folder.";

// The Define page of the running program, its trees showing a home folder of the test's own.
class DefinePageTest : public CAppFixture
{
public:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME");
        ::setenv("HOME", m_files.Path().substr(0, m_files.Path().size() - 1).c_str(), 1);
        m_files.CreateFile("Report.doc", "report");
        m_files.CreateFile("Letters/one.txt", "1");
        m_files.CreateDir("Save");
        ASSERT_TRUE(Start());
        Page().SourceTree()->DesktopItem()->setExpanded(true);
        Page().DestinationTree()->DesktopItem()->setExpanded(true);
    }
    void TearDown() override
    {
        CAppFixture::TearDown();
        ::setenv("HOME", m_oldHome.c_str(), 1);
    }

    CDefinePage& Page() const { return *m_app->View()->DefinePage(); }
    CZephyrcaskDoc& Doc() const { return m_app->Doc(); }

    void OpenSlot(int slot)
    {
        Doc().m_strProfileName[slot] = "Docs";
        Doc().m_nOpenedProfile = slot;
        Doc().m_bProfileOpened = true;
    }

    void PickSource(const char* name) const
    {
        Page().SourceTree()->setCurrentItem(ChildNamed(Page().SourceTree()->DesktopItem(), QString::fromUtf8(name)));
    }
    void PickDestination(QTreeWidgetItem* item) const { Page().DestinationTree()->setCurrentItem(item); }
    void PickDestination(const char* name) const
    {
        PickDestination(ChildNamed(Page().DestinationTree()->DesktopItem(), QString::fromUtf8(name)));
    }
    void Press(const char* button) const
    {
        QTest::mouseClick(Page().findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
    }
    void ClickRow(int row) const
    {
        QTreeView* list = Page().ItemView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 1)).center());
    }
    std::vector<std::string> FromPaths(const CItemListModel& model) const
    {
        std::vector<std::string> paths;
        for (const CProfileItem& item : model.Items())
            paths.push_back(item.strFrom.substr(m_files.Path().size()));
        return paths;
    }
    // The three lists, each as its from paths (the restore list keeps them second).
    void ExpectListsHold(const std::vector<std::string>& names) const
    {
        EXPECT_EQ(FromPaths(*Page().ItemList()), names);
        EXPECT_EQ(FromPaths(*m_app->View()->BackupPage()->ItemList()), names);
        std::vector<std::string> restored;
        for (const CProfileItem& item : m_app->View()->LogRestorePage()->RestoreList()->Items())
            restored.push_back(item.strTo.substr(m_files.Path().size()));
        EXPECT_EQ(restored, names);
        EXPECT_EQ(Page().CountText(), QString::number(names.size()));
    }

    CTempDir m_files;
    std::string m_oldHome;
};

} // namespace

TEST_F(DefinePageTest, AddFormsTheToPathFromTheFolderAndTheItemsName)
{
    OpenSlot(0);
    PickSource("Report.doc");
    PickDestination("Save");
    EXPECT_EQ(Page().SourceField()->text().toStdString(), m_files.Path("Report.doc"));
    EXPECT_EQ(Page().DestinationField()->text().toStdString(), m_files.Path("Save/"));
    Press("addButton");
    PickSource("Letters");
    Press("addButton");

    const std::vector<CProfileItem> expected{
        {m_files.Path("Report.doc"), m_files.Path("Save/Report.doc"), EItemKind::File},
        {m_files.Path("Letters"), m_files.Path("Save/Letters"), EItemKind::Folder},
    };
    EXPECT_EQ(Page().ItemList()->Items(), expected);
    ExpectListsHold({"Report.doc", "Letters"});
    EXPECT_TRUE(Doc().m_bProfileModified);
    EXPECT_TRUE(m_messages.Shown().empty());

    // The same source again, without a new pick, is refused.
    Press("addButton");
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", kClickOnceText, MB_ICONINFORMATION}}));
    ExpectListsHold({"Report.doc", "Letters"});
}

TEST_F(DefinePageTest, DeleteFileFollowsTheLastClickOrAdd)
{
    OpenSlot(0);
    PickDestination("Save");
    for (const char* name : {"Report.doc", "Letters"}) {
        PickSource(name);
        Press("addButton");
    }
    Press("deleteFileButton");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strText.substr(0, 47), "No selection made in Backup Profile Definition.");

    // After Add the remembered row is the new one, though the earlier click still counts.
    PickSource("Report.doc");
    ClickRow(0);
    Press("addButton");
    ExpectListsHold({"Report.doc", "Letters", "Report.doc"});
    Press("deleteFileButton");
    ExpectListsHold({"Report.doc", "Letters"});

    // A selection in a tree after the click cancels it.
    ClickRow(0);
    PickSource("Letters");
    Press("deleteFileButton");
    EXPECT_EQ(m_messages.Shown().size(), 2u);

    // A click and Delete File remove that row; the rows after it move up in all three lists.
    ClickRow(0);
    Press("deleteFileButton");
    ExpectListsHold({"Letters"});
    EXPECT_EQ(m_messages.Shown().size(), 2u);
}

TEST_F(DefinePageTest, SaveWritesTheOpenedSlotsFileAndClearsTheFlag)
{
    OpenSlot(6);
    PickDestination("Save");
    PickSource("Report.doc");
    Press("addButton");
    Press("saveButton");
    EXPECT_FALSE(Doc().m_bProfileModified);
    std::vector<CProfileItem> saved;
    ASSERT_TRUE(LoadProfileFile(Doc(), 6, saved));
    EXPECT_EQ(saved, Page().ItemList()->Items());
}

TEST_F(DefinePageTest, NothingIsAddedOrSavedWithoutAnOpenedProfile)
{
    const std::string hint = "No backup profile selected. Click on the Profiles tab to\t\t\t\t  \n"
                             "create a new Backup Profile or select an existing profile.";
    // Never opened, and opened but then closed by New (slot -1).
    for (const bool openedOnce : {false, true}) {
        m_messages.Clear();
        Doc().m_bProfileOpened = openedOnce;
        Doc().m_nOpenedProfile = -1;
        PickDestination("Save");
        PickSource("Report.doc");
        Press("addButton");
        Press("saveButton");
        EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", hint, MB_ICONINFORMATION},
                                                           {"INFO BOX", hint, MB_ICONINFORMATION}}));
        ExpectListsHold({});
    }
    EXPECT_EQ(ListFolder(m_home.Path("data")), "ZCLog.dat") << "no file for slot -1";
}

TEST_F(DefinePageTest, DrivesAsDestinationAndSourceAreRefused)
{
    OpenSlot(0);
    PickSource("Report.doc");
    PickDestination(Page().DestinationTree()->DrivesItem());
    Press("addButton");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "INFO BOX");
    ExpectListsHold({});

    m_messages.Clear();
    Page().SourceTree()->setCurrentItem(Page().SourceTree()->DrivesItem());
    PickDestination("Save");
    Press("addButton");
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", kClickOnceText, MB_ICONINFORMATION}}));
    ExpectListsHold({});
}
