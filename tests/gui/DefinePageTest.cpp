/*
 * Tests the Define page of the running program: picking a source and a destination in its two
 * trees, then Add, Delete File and Save. StartWithDocsIn writes an earlier session with Docs in a
 * chosen slot and starts the program. It then optionally opens Docs, shows tab 1 and expands the
 * desktop item in both trees. ExpectListsHold checks that the Define, Backup and Restore lists and
 * the count label agree, using paths relative to m_files. Message boxes are compared by caption,
 * text and type.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

#include "CAppFixture.h"
#include "HighlightedRow.h"
#include "TreeItems.h"
#include "UserInput.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFolderTreeCtrl.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CItemListModel.h"
#include "pages/CLogRestorePage.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Bytes.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// The tabs and spaces are part of the text and must match exactly. This text is shown for a
// repeated source and for the drives item as source.
const char* const kClickOnceText =
    "Click once on a file in the \"Select file to backup\"\t\t\t\t  \nbox to select a file/folder.";

// The Define page of the running program, its trees showing a home folder of the test's own with the
// desktop folder open in both.
class DefinePageTest : public CAppFixture
{
public:
    void SetUp() override
    {
        CAppFixture::SetUp();
        // Created before the program starts, so they are listed when the desktop item is first
        // expanded.
        m_files.CreateFile("Report.doc", "report");
        m_files.CreateFile("Letters/one.txt", "1");
        m_files.CreateDir("Save");
    }

    // Starts with the profile "Docs" in the slot (the slots before it taken by others), opened or not.
    void StartWithDocsIn(int slot, bool open)
    {
        // Holds slot + 1 entries. For example, slot 6 gives Other 0 to Other 5 in slots 0 to 5,
        // and Docs in slot 6.
        std::vector<CSavedProfile> profiles(static_cast<std::size_t>(slot) + 1);
        for (int i = 0; i < slot; ++i)
            profiles[static_cast<std::size_t>(i)].strName = "Other " + std::to_string(i);
        profiles.back().strName = "Docs";
        WriteEarlierSession(profiles);
        ASSERT_TRUE(Start());
        if (open)
            OpenProfile(QStringLiteral("Docs"));
        ShowTab(1);
        // Expanding the desktop item lets PickSource and PickDestination find its children by
        // name.
        for (CShellTreeCtrl* tree : {Source(), Destination()})
            DoubleClickItem(tree, tree->DesktopItem());
    }

    CDefinePage& Page() const { return *View().DefinePage(); }
    CShellTreeCtrl* Source() const { return Page().SourceTree(); }
    CShellTreeCtrl* Destination() const { return Page().DestinationTree(); }

    void PickSource(const char* name) const
    {
        ClickItem(Source(), ChildNamed(Source()->DesktopItem(), QString::fromUtf8(name)));
    }
    void PickDestination(const char* name) const
    {
        ClickItem(Destination(), ChildNamed(Destination()->DesktopItem(), QString::fromUtf8(name)));
    }
    void ClickItemRow(int row) const { ClickRow(Page().ItemView(), row); }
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
        EXPECT_EQ(FromPaths(*View().BackupPage()->ItemList()), names);
        std::vector<std::string> restored;
        for (const CProfileItem& item : View().LogRestorePage()->RestoreList()->Items())
            restored.push_back(item.strTo.substr(m_files.Path().size()));
        EXPECT_EQ(restored, names);
        // The count label shows the item count as a decimal number.
        EXPECT_EQ(Page().CountText(), QString::number(names.size()));
    }
};

} // namespace

TEST_F(DefinePageTest, AddFormsTheToPathFromTheFolderAndTheItemsName)
{
    StartWithDocsIn(0, true);
    PickSource("Report.doc");
    PickDestination("Save");
    EXPECT_EQ(Page().SourceField()->text().toStdString(), m_files.Path("Report.doc"));
    // The destination field ends in a slash. Add appends the source's last name to it, so Save/
    // and Report.doc give Save/Report.doc, and a folder source gets kind Folder.
    EXPECT_EQ(Page().DestinationField()->text().toStdString(), m_files.Path("Save/"));
    PressButton("addButton");
    PickSource("Letters");
    // The second Add reuses Save, the destination picked earlier.
    PressButton("addButton");

    const std::vector<CProfileItem> expected{
        {m_files.Path("Report.doc"), m_files.Path("Save/Report.doc"), EItemKind::File},
        {m_files.Path("Letters"), m_files.Path("Save/Letters"), EItemKind::Folder},
    };
    EXPECT_EQ(Page().ItemList()->Items(), expected);
    ExpectListsHold({"Report.doc", "Letters"});
    EXPECT_TRUE(Doc().m_bProfileModified);
    EXPECT_TRUE(m_messages.Shown().empty());

    // The same source again, without a new pick, is refused.
    PressButton("addButton");
    // The only box shown, and both items are unchanged.
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", kClickOnceText, MB_ICONINFORMATION}}));
    ExpectListsHold({"Report.doc", "Letters"});
}

TEST_F(DefinePageTest, DeleteFileFollowsTheLastClickOrAdd)
{
    m_files.CreateFile("Notes.txt", "notes");
    StartWithDocsIn(0, true);
    PickDestination("Save");
    for (const char* name : {"Report.doc", "Letters"}) {
        PickSource(name);
        PressButton("addButton");
    }
    // Each Add followed a tree pick and no row was clicked, so Delete File only reports that
    // nothing is selected.
    PressButton("deleteFileButton");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strText.substr(0, 47), "No selection made in Backup Profile Definition.");

    // After Add the remembered row is the new one, though the earlier click still counts.
    PickSource("Notes.txt");
    // The row click comes after the tree pick and before Add.
    ClickItemRow(0);
    PressButton("addButton");
    ExpectListsHold({"Report.doc", "Letters", "Notes.txt"});
    // The new row is index 2.
    EXPECT_EQ(HighlightedRow(Page().ItemView()), 2) << "the highlight goes with it";
    PressButton("deleteFileButton");
    EXPECT_EQ(HighlightedRow(Page().ItemView()), -1);
    ExpectListsHold({"Report.doc", "Letters"});

    // A selection in a tree after the click cancels it, and its highlight.
    ClickItemRow(0);
    PickSource("Letters");
    EXPECT_EQ(HighlightedRow(Page().ItemView()), -1);
    PressButton("deleteFileButton");
    EXPECT_EQ(m_messages.Shown().size(), 2u);

    // A click and Delete File remove that row; the rows after it move up in all three lists.
    ClickItemRow(0);
    PressButton("deleteFileButton");
    ExpectListsHold({"Letters"});
    EXPECT_EQ(m_messages.Shown().size(), 2u);

    // The keys choose too: Home reaches the first row, and Space keeps it.
    PickSource("Report.doc");
    PressButton("addButton");
    // A click near the view's lower edge gives it the keys. Home then Space choose row 0, Letters,
    // so Report.doc is left.
    Click(Page().ItemView(), QPoint(5, Page().ItemView()->height() - 5));
    Key(Qt::Key_Home);
    Key(Qt::Key_Space);
    EXPECT_EQ(HighlightedRow(Page().ItemView()), 0);
    PressButton("deleteFileButton");
    ExpectListsHold({"Report.doc"});
}

TEST_F(DefinePageTest, SaveWritesTheOpenedSlotsFileAndClearsTheFlag)
{
    // Slot 6, so the file written is slot 6's, and reading it back must give the page's items.
    StartWithDocsIn(6, true);
    PickDestination("Save");
    PickSource("Report.doc");
    PressButton("addButton");
    PressButton("saveButton");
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
        SCOPED_TRACE(openedOnce);
        // Each pass starts a fresh program. The reset at the end of the pass lets the next pass
        // Start again.
        StartWithDocsIn(0, openedOnce);
        if (openedOnce) {
            ShowTab(0);
            // Creating Other leaves Docs closed, so the Define page has no opened profile.
            CreateProfile("Other");
            ShowTab(1);
        }
        m_messages.Clear();
        PickDestination("Save");
        PickSource("Report.doc");
        PressButton("addButton");
        PressButton("saveButton");
        // One hint for Add and one for Save.
        EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", hint, MB_ICONINFORMATION},
                                                           {"INFO BOX", hint, MB_ICONINFORMATION}}));
        ExpectListsHold({});
        // A file for slot -1 would have ZCprofile-1 in its name.
        EXPECT_EQ(ListFolder(m_home.Path("data")).find("ZCprofile-1"), std::string::npos) << "no file for slot -1";
        m_app.reset();
    }
}

TEST_F(DefinePageTest, DrivesAsDestinationAndSourceAreRefused)
{
    StartWithDocsIn(0, true);
    PickSource("Report.doc");
    // The drives item as destination is refused with an INFO BOX; only the caption is checked.
    ClickItem(Destination(), Destination()->DrivesItem());
    PressButton("addButton");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "INFO BOX");
    ExpectListsHold({});

    m_messages.Clear();
    // The drives item as source is treated like no new pick.
    ClickItem(Source(), Source()->DrivesItem());
    PickDestination("Save");
    PressButton("addButton");
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"INFO BOX", kClickOnceText, MB_ICONINFORMATION}}));
    ExpectListsHold({});
}

TEST_F(DefinePageTest, AnItemWhoseCopyWouldMeetAnotherOnesIsRefused)
{
    m_files.CreateFile("Letters/Report.doc", "another report");
    m_files.CreateDir("Save/Letters");
    StartWithDocsIn(0, true);
    PickDestination("Save");
    for (const char* name : {"Report.doc", "Letters"}) {
        PickSource(name);
        PressButton("addButton");
    }
    QTreeWidgetItem* letters = ChildNamed(Source()->DesktopItem(), QStringLiteral("Letters"));
    QTreeWidgetItem* save = ChildNamed(Destination()->DesktopItem(), QStringLiteral("Save"));
    // Opens Letters and Save so the cases can pick inside them.
    DoubleClickItem(Source(), letters);
    DoubleClickItem(Destination(), save);
    const struct
    {
        const char* name;
        const char* source; // in Letters
        QTreeWidgetItem* destination;
        std::string earlierFrom;
        std::string earlierTo;
    } cases[] = {
        {"the same copy: a file of the same name from another folder", "Report.doc", save, m_files.Path("Report.doc"),
         m_files.Path("Save/Report.doc")},
        {"a copy inside another one's", "one.txt", ChildNamed(save, QStringLiteral("Letters")), m_files.Path("Letters"),
         m_files.Path("Save/Letters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        ClickItem(Source(), ChildNamed(letters, QString::fromUtf8(c.source)));
        ClickItem(Destination(), c.destination);
        PressButton("addButton");
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0],
                  (CShown{"INFO BOX",
                          "The item " + c.earlierFrom + " already copies to\t\t\t\t  \n" + c.earlierTo +
                              ".\t\t\t\t  \nTwo items cannot copy to one place or one into the other:\t\t\t\t  \n"
                              "choose another destination folder.",
                          MB_ICONINFORMATION}));
        // After each refusal, all three lists still hold the two earlier items.
        ExpectListsHold({"Report.doc", "Letters"});
    }
}
