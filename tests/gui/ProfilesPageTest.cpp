/*
 * Drives the profiles tab of the running application, which SetUp starts for every test. Profiles
 * are created, opened, renamed and deleted through the buttons, keys and dialogs a person would
 * use, and the message boxes that come up are answered in advance through m_messages. Checks read
 * the list's rows and which one is highlighted by the shared HighlightedRow rule. They also read
 * the document's opened profile slot and modified flag, and the profile files in the data folder.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "CAppFixture.h"
#include "HighlightedRow.h"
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
#include "pages/CStatusArea.h"
#include "store/CZephyrcaskDoc.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// What Select and Delete say when no row is highlighted; the tabs and spaces ending the first line
// are part of the expected text.
const char* const kNoSelection = "No selection made in Current Backup Profiles.\t\t\t\t  \n"
                                 "Click once on the profile to select it first.";

class ProfilesPageTest : public CAppFixture
{
public:
    void SetUp() override
    {
        CAppFixture::SetUp();
        // A failed start is a fatal failure in SetUp, so the test body is not run.
        ASSERT_TRUE(Start());
    }

    CProfilesPage& Profiles() const { return *View().ProfilesPage(); }

    void ClickRow(int row) const { ClickItem(Profiles().ProfileList(), Profiles().ProfileList()->topLevelItem(row)); }

    // -1 when no row is selected or current, -2 when the highlight and the current row disagree,
    // as the shared helper decides.
    int HighlightedRow() const { return ::HighlightedRow(Profiles().ProfileList()); }

    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < Profiles().ProfileList()->topLevelItemCount(); ++row)
            names.append(Profiles().ProfileList()->topLevelItem(row)->text(1));
        return names;
    }

    // An edit on the Define page that leaves unsaved changes: a file or a folder of the home, whichever is
    // not picked now, added to Save.
    void AddItemOnTheDefinePage()
    {
        m_files.CreateFile("Report.doc", "report");
        m_files.CreateFile("Letters/one.txt", "1");
        m_files.CreateDir("Save");
        ShowTab(1);
        CShellTreeCtrl* source = View().DefinePage()->SourceTree();
        CShellTreeCtrl* destination = View().DefinePage()->DestinationTree();
        // Each tree's desktop item is expanded by a double-click only when it is folded, since a
        // double-click on an open item would fold it.
        for (CShellTreeCtrl* tree : {source, destination}) {
            if (!tree->DesktopItem()->isExpanded())
                DoubleClickItem(tree, tree->DesktopItem());
        }
        QTreeWidgetItem* report = ChildNamed(source->DesktopItem(), QStringLiteral("Report.doc"));
        // Picks Report.doc unless it is already the source tree's current item, and then picks the
        // Letters folder, so a repeated call adds an item not picked before.
        ClickItem(source, source->currentItem() == report ? ChildNamed(source->DesktopItem(), QStringLiteral("Letters"))
                                                          : report);
        ClickItem(destination, ChildNamed(destination->DesktopItem(), QStringLiteral("Save")));
        PressButton("addButton");
        ShowTab(0);
    }
};

} // namespace

TEST_F(ProfilesPageTest, ListedByCreationTimeNotBySlot)
{
    // Slots 0 to 2 are taken in order, and the list is ordered by creation time.
    CreateProfile("First", 1);
    CreateProfile("Second", 2);
    CreateProfile("Third", 2); // the same second: after the one made before it
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    // Third's new file in slot 2 is four zero bytes.
    EXPECT_EQ(ReadWholeFile(DataFile("ZCprofile2.dat")), std::string(4, '\0'));

    ClickRow(0);
    m_messages.QueueAnswer(IDYES);
    PressButton("deleteButton");
    EXPECT_EQ(m_messages.Shown().back().strText, "You have selected First Profile for deletion.\t\t\t\t\t\t\t  \n"
                                                 "Are you sure you want to delete this profile ?");
    // Deleting First freed slot 0, which Fourth takes even though it is listed last.
    CreateProfile("Fourth", 9);
    EXPECT_EQ(Doc().m_strProfileName[0], "Fourth") << "the freed slot is taken";
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("Fourth")}));

    // A null name cancels the naming dialog.
    CreateProfile(nullptr);
    EXPECT_EQ(Names().size(), 3) << "a cancelled dialog changes nothing";
}

TEST_F(ProfilesPageTest, TwentyProfilesThenFull)
{
    // Twenty profiles fill every slot without a message; the twenty-first gets the full message
    // and adds no row.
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
    // Three spaces and OK are refused with an INFO BOX message while the dialog stays open; the
    // text typed next is added after the spaces, so the accepted name keeps its leading blanks.
    WhenModal([&](QWidget* dialog) {
        Type(QStringLiteral("   "));
        Click(dialog->findChild<QWidget*>(QStringLiteral("okButton")));
        stayedOpen = dialog->isVisible();
        Type(QStringLiteral("Named"));
        Click(dialog->findChild<QWidget*>(QStringLiteral("okButton")));
    });
    PressButton("newButton");
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strCaption, "INFO BOX");
    EXPECT_EQ(Names(), QStringList{QStringLiteral("   Named")});
}

TEST_F(ProfilesPageTest, SelectAndDeleteActOnTheHighlightedRowAndNeedOne)
{
    CreateProfile("A", 1);
    CreateProfile("B", 2);
    QTreeWidget* list = Profiles().ProfileList();
    // With nothing highlighted, Select and Delete each give the no-selection message: two of the
    // three counted below.
    PressButton("selectButton");
    PressButton("deleteButton");
    // A click below the rows hits none, and the focus that Tab brings marks no row either.
    Click(list, QPoint(5, list->height() - 5));
    // Tab, then Shift+Tab, brings the focus back to the list without marking a row.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(HighlightedRow(), -1);
    PressButton("selectButton");
    ASSERT_EQ(m_messages.Shown().size(), 3u);
    for (const CShown& shown : m_messages.Shown())
        EXPECT_EQ(shown, (CShown{"INFO BOX", kNoSelection, MB_ICONINFORMATION}));

    // After a click, the keys move the highlight, and Select opens the row they reached.
    ClickRow(1);
    // Up from the clicked row 1 moves the selection and the current row to 0 together.
    Key(Qt::Key_Up);
    EXPECT_EQ(HighlightedRow(), 0);
    PressButton("selectButton");
    EXPECT_EQ(Doc().m_nOpenedProfile, 0);
    EXPECT_EQ(Profiles().OpenedProfileField()->text(), QStringLiteral("A"));

    // A click below the rows keeps the highlighted row; End and Space on it, by keys alone, choose the last.
    Click(list, QPoint(5, list->height() - 5));
    EXPECT_EQ(HighlightedRow(), 0);
    Key(Qt::Key_End);
    Key(Qt::Key_Space);
    EXPECT_EQ(HighlightedRow(), 1);
    PressButton("selectButton");
    EXPECT_EQ(Doc().m_nOpenedProfile, 1);

    // Delete, then Select without a new click: whatever the answer, nothing is highlighted any more.
    m_messages.Clear();
    ClickRow(0);
    m_messages.QueueAnswer(IDNO);
    PressButton("deleteButton");
    EXPECT_EQ(HighlightedRow(), -1);
    PressButton("selectButton");
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[1].strText, kNoSelection);
    EXPECT_EQ(Names().size(), 2) << "No keeps the profile";
}

TEST_F(ProfilesPageTest, AfterDeletingTheOpenedProfileNoRowLooksChosen)
{
    CreateProfile("A", 1);
    CreateProfile("B", 2);
    CreateProfile("C", 3);
    // B is opened, and then its row is clicked and deleted, so C moves up into row 1.
    OpenProfile(QStringLiteral("B"));
    ClickRow(1);
    m_messages.QueueAnswer(IDYES);
    PressButton("deleteButton");
    ASSERT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // The row that took the deleted one's place is no choice: it is not highlighted, and Select says so.
    EXPECT_EQ(HighlightedRow(), -1);
    m_messages.Clear();
    PressButton("selectButton");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].strText, kNoSelection);

    // A click below the rows brings the keys to the list and chooses nothing; Down highlights the first row,
    // and the row the keys reach is the one Select opens.
    QTreeWidget* list = Profiles().ProfileList();
    Click(list, QPoint(5, list->height() - 5));
    EXPECT_EQ(HighlightedRow(), -1);
    Key(Qt::Key_Down);
    EXPECT_EQ(HighlightedRow(), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(HighlightedRow(), 1);
    AltKey('s'); // Select is pressed on screen for a moment, then clicked
    // m_nOpenedProfile counts slots, not rows: C sits in row 1 but holds slot 2. The wait is
    // needed because the click comes a moment after the Alt key.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Doc().m_nOpenedProfile == 2; }));
    EXPECT_EQ(Profiles().OpenedProfileField()->text(), QStringLiteral("C"));
}

TEST_F(ProfilesPageTest, UnsavedChangesAreOfferedBeforeNewAndSelect)
{
    CreateProfile("Docs", 1);
    OpenProfile(QStringLiteral("Docs"));
    // Done once with Yes and once with No; afterwards slot 0's file is made empty again, so each
    // round starts with no saved items.
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        AddItemOnTheDefinePage();
        m_messages.Clear();
        m_messages.QueueAnswer(answer);
        // Reopening the profile while the Define page has unsaved changes asks first; Yes saves
        // the one added item to slot 0's file, No leaves it empty.
        OpenProfile(QStringLiteral("Docs"));
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0].strCaption, "Changes not saved!");
        EXPECT_EQ(m_messages.Shown()[0].nType, MB_YESNO | MB_ICONQUESTION);
        std::vector<CProfileItem> saved;
        ASSERT_TRUE(LoadProfileFile(Doc(), 0, saved));
        EXPECT_EQ(saved.size(), answer == IDYES ? 1u : 0u);
        ::unlink(DataFile("ZCprofile0.dat").c_str());
        CreateEmptyProfileFile(Doc(), 0);
    }

    AddItemOnTheDefinePage();
    m_messages.Clear();
    m_messages.QueueAnswer(IDYES);
    // New asks the same question, and Yes saves Docs before the new profile is made.
    CreateProfile("Other", 2);
    EXPECT_EQ(m_messages.Shown().at(0).strCaption, "Changes not saved!");
    std::vector<CProfileItem> saved;
    ASSERT_TRUE(LoadProfileFile(Doc(), 0, saved));
    EXPECT_EQ(saved.size(), 1u);
    // New closes the opened profile: nothing is left to add to or save.
    EXPECT_EQ(Doc().m_nOpenedProfile, -1);
    EXPECT_FALSE(Doc().m_bProfileModified);
    EXPECT_EQ(View().DefinePage()->ItemList()->rowCount(), 0);
    EXPECT_EQ(View().BackupPage()->StatusArea()->Word(), QStringLiteral("Waiting"));
}

TEST_F(ProfilesPageTest, RenamedProfileIsNotFoundByItsOldRow)
{
    CreateProfile("Docs", 1);
    OpenProfile(QStringLiteral("Docs"));
    ShowTab(2);
    // The name is edited on the backup tab; the list row still shows the old name, so selecting by
    // that row finds no profile.
    Click(View().BackupPage()->NameField());
    Key(Qt::Key_End);
    Type(QStringLiteral(" renamed"));
    ShowTab(0);
    OpenProfile(QStringLiteral("Docs"));
    EXPECT_EQ(m_messages.Shown().back(), (CShown{"ERROR 7366", "Could not find selected Profile", MB_ICONEXCLAMATION}));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Docs")}) << "rows keep the names they were inserted with";
    EXPECT_EQ(Profiles().OpenedProfileField()->text(), QString());
}

TEST_F(ProfilesPageTest, SelectNeverShowsAnotherProfilesItems)
{
    CreateProfile("Good", 1);
    CreateProfile("Broken", 2);
    // Good gets one saved item, so a row left over after Broken fails to open would show Good's
    // item.
    SaveProfileFile(Doc(), 0, {{"/good/a", "/save/a", EItemKind::File}});
    OpenProfile(QStringLiteral("Good"));
    ASSERT_EQ(View().BackupPage()->ItemList()->rowCount(), 1);

    // Broken's file cannot be opened (a folder stands in its place).
    ::unlink(DataFile("ZCprofile1.dat").c_str());
    m_home.CreateFile("data/ZCprofile1.dat/x", "x");
    OpenProfile(QStringLiteral("Broken"));
    EXPECT_EQ(m_messages.Shown().back().strText, "Cannot open profile file !! ERROR 1644");
    // The failed open still moves the opened slot to Broken's 1, and every item list is emptied
    // rather than keeping Good's item.
    EXPECT_EQ(Doc().m_nOpenedProfile, 1);
    EXPECT_EQ(View().DefinePage()->ItemList()->rowCount(), 0);
    EXPECT_EQ(View().BackupPage()->ItemList()->rowCount(), 0);
    EXPECT_EQ(View().LogRestorePage()->RestoreList()->rowCount(), 0);
}

TEST_F(ProfilesPageTest, DeletingTheOpenedProfileClosesIt)
{
    CreateProfile("Docs", 1);
    OpenProfile(QStringLiteral("Docs"));
    AddItemOnTheDefinePage();
    ClickRow(0);
    m_messages.QueueAnswer(IDYES);
    PressButton("deleteButton");
    EXPECT_EQ(Doc().m_nOpenedProfile, -1);
    EXPECT_EQ(View().DefinePage()->ItemList()->rowCount(), 0);
    EXPECT_TRUE(Names().isEmpty());
    // Four zero bytes, the same content as a newly created profile's file in the first test.
    EXPECT_EQ(ReadWholeFile(DataFile("ZCprofile0.dat")), std::string(4, '\0')) << "the file stays";
}
