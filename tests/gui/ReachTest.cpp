/*
 * Drives the running program through CAppFixture to check that every control can be reached by
 * mouse and keys. One test finds what the window hits at each control's centre on the four pages
 * and four dialogs, two follow the keyboard focus across tab switches and round the Tab ring, one
 * presses Enter and Escape on pages, dialogs, message boxes, a menu and the folder picker, and one
 * hovers over cut text to read its tooltip. Each test calls Start() first. A modal window is
 * handled by arming WhenModal before the call that opens it, because that call only returns once
 * the handler has closed the window.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "CAppFixture.h"
#include "UserInput.h"
#include "qtbase/CDialogUnits.h"
#include "app/CMainFrame.h"
#include "qtbase/CQtMessageBox.h"
#include "app/CZephyrcaskView.h"
#include "controls/CShellTreeCtrl.h"
#include "controls/CAboutDlg.h"
#include "controls/CFolderDialog.h"
#include "pages/CBackupPage.h"
#include "pages/CDefinePage.h"
#include "pages/CEarlierVersionDlg.h"
#include "pages/CLogRestorePage.h"
#include "pages/CNewProfileDlg.h"
#include "pages/CProfilesPage.h"
#include "store/CZephyrcaskDoc.h"

namespace {

using ReachTest = CAppFixture;

// Buttons and item views count even when their focus policy is NoFocus, since they still answer
// clicks and so must not be covered.
bool TakesInput(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

// Every visible control of container that takes input is what its window finds at the control's centre
// (or a part of it): nothing lies over it.
void ExpectEveryControlOnTop(const QWidget* container)
{
    // Counts the controls tested, so a container whose controls were all skipped fails instead of
    // passing with nothing checked.
    int checked = 0;
    // findChildren searches all descendants, so controls inside frames and group boxes are checked
    // too, not only direct children.
    for (const QWidget* control : container->findChildren<QWidget*>()) {
        // Hidden controls are skipped: childAt never returns a hidden widget, so they would always
        // look covered.
        if (!control->isVisible() || !TakesInput(control))
            continue;
        // childAt returns the deepest visible widget at the point, which is the one on top there.
        const QWidget* hit = control->window()->childAt(InWindow(control));
        // A descendant counts as a hit, because a compound control's inner part (a view's
        // viewport, for example) sits over the control's own centre.
        EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
            << container->objectName().toStdString() << ": " << control->metaObject()->className() << " "
            << control->objectName().toStdString() << " is covered by "
            << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        ++checked;
    }
    // An empty page or dialog fails here and is named in the message.
    EXPECT_GT(checked, 0) << container->objectName().toStdString();
}

} // namespace

// Tabs 0 to 3 are the four pages; after them, each dialog is built with the frame as its parent
// and checked the same way.
TEST_F(ReachTest, NothingLiesOverAControlOnAnyPageOrDialog)
{
    ASSERT_TRUE(Start());
    for (int tab = 0; tab < 4; ++tab) {
        ShowTab(tab);
        ExpectEveryControlOnTop(View().Page(tab));
    }
    // The New-profile dialog is sized in dialog units taken from the fixture's dialog font.
    const CDialogUnits units = CDialogUnits::FromFont(DialogFont());
    // Receives the folder picker's choice; it is declared outside the factories so that the
    // address handed to the dialog stays valid while the dialog exists.
    std::string folder;
    // Factories rather than dialogs, so each dialog is only created when its turn comes, after the
    // previous one is gone.
    const std::function<QDialog*()> dialogs[] = {
        [&] { return new CNewProfileDlg(m_clock, m_messages, units, &Frame()); },
        [&] { return new CAboutDlg(&Frame()); },
        [&] { return new CFolderDialog(&folder, &Frame()); },
        [&] { return new CEarlierVersionDlg(Doc(), *View().LogRestorePage(), m_messages, {}, &Frame()); },
    };
    for (const auto& make : dialogs) {
        // Each dialog is deleted at the end of its turn, so only one is on screen at a time.
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        // Geometry is only final once the window is exposed; hit-testing before that would run on
        // unlaid-out widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ExpectEveryControlOnTop(dialog.get());
    }
}

// firstControls is indexed by tab number: 0 Profiles, 1 Define, 2 Backup, 3 Log/Restore.
TEST_F(ReachTest, AfterATabSwitchTheKeysGoToThePagesFirstControl)
{
    ASSERT_TRUE(Start());
    const QWidget* firstControls[] = {View().ProfilesPage()->ProfileList(), View().DefinePage()->SourceTree(),
                                      View().BackupPage()->NameField(), View().LogRestorePage()->RecordList()};
    // The order goes back to earlier pages and returns to Backup, so the focus has to be set on
    // every switch and not only when a page first shows.
    for (const int tab : {1, 2, 3, 0, 2}) {
        ShowTab(tab);
        EXPECT_EQ(QApplication::focusWidget(), firstControls[tab]) << tab;
    }
    // By keys too: Ctrl+Tab from Define lands on the Backup page's name field, where typing goes.
    ShowTab(1);
    // From tab 1, Ctrl+Tab goes to tab 2; the text typed there must reach the Backup page's name
    // field.
    Key(Qt::Key_Tab, Qt::ControlModifier);
    Type(QStringLiteral("typed"));
    EXPECT_EQ(View().BackupPage()->NameField()->text(), QStringLiteral("typed"));
}

TEST_F(ReachTest, TabAndShiftTabGoRoundEveryControlOfThePageAndTheTabs)
{
    ASSERT_TRUE(Start());
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        ShowTab(tab);
        // The ring Tab goes round, from the page's first control back to it.
        std::vector<const QWidget*> forwards{QApplication::focusWidget()};
        // At most 20 presses. A ring that is longer, or that never comes back to its start, ends
        // with the focus elsewhere, and the ASSERT below fails instead of the loop running
        // forever.
        for (int step = 0; step < 20; ++step) {
            Key(Qt::Key_Tab);
            // The start is left out of the recorded steps, so it appears only once in forwards.
            if (QApplication::focusWidget() == forwards.front())
                break;
            forwards.push_back(QApplication::focusWidget());
        }
        ASSERT_EQ(QApplication::focusWidget(), forwards.front()) << "Tab comes round";
        // The entry just before the ring closes is the last one recorded, and it must be the tab
        // bar.
        EXPECT_EQ(forwards.back(), View().TabBar()) << "the tabs come last";
        // Every control of the page that takes the focus is in it, once.
        std::vector<const QWidget*> controls;
        // Only visible widgets that take Tab focus belong in the ring; the tab bar is not a child
        // of the page, which is why one is added in the size check.
        for (const QWidget* control : View().Page(tab)->findChildren<QWidget*>()) {
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisible())
                controls.push_back(control);
        }
        // For example, a page with 5 such controls gives a ring of 6 entries: the 5 controls and
        // the tab bar.
        EXPECT_EQ(forwards.size(), controls.size() + 1);
        for (const QWidget* control : controls)
            EXPECT_EQ(std::count(forwards.begin(), forwards.end(), control), 1) << control->objectName().toStdString();
        // Shift+Tab goes the same ring the other way.
        std::vector<const QWidget*> backwards{QApplication::focusWidget()};
        // Makes forwards.size() - 1 presses. Starting from the first control, the first Shift+Tab
        // reaches the tab bar, then the page's controls from last to second.
        for (std::size_t step = 1; step < forwards.size(); ++step) {
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            backwards.push_back(QApplication::focusWidget());
        }
        // With the ring A, B, C, T, the backward walk records A, T, C, B; reversing everything
        // after the first entry gives A, B, C, T to compare with forwards.
        std::reverse(backwards.begin() + 1, backwards.end());
        EXPECT_EQ(backwards, forwards);
    }
}

TEST_F(ReachTest, EnterAndEscapeDoNothingInThePagesAndOurDialogsButKeepTheirUseElsewhere)
{
    ASSERT_TRUE(Start());
    // On a page, Enter and Escape on a focused button press nothing: New, and Backup Now!, which would run.
    const struct
    {
        // Page index passed to ShowTab.
        int tab;
        // For example, on tab 0 the first Shift+Tab reaches the tab bar and the second reaches
        // newButton; on tab 2 a third press is needed to reach backupButton.
        int backTabs; // from the page's first control, over the tabs and up the page
        // objectName of the button that should then hold the focus.
        const char* button;
    } pageButtons[] = {{0, 2, "newButton"}, {2, 3, "backupButton"}};
    // Each case must find its button focused before any key is pressed, or the keys would be
    // tested on the wrong control.
    for (const auto& [tab, backTabs, button] : pageButtons) {
        ShowTab(tab);
        for (int i = 0; i < backTabs; ++i)
            Key(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), Button(button)) << tab;
        // Return and the keypad's Enter are both tried, and Escape after them.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            Key(key);
        // No modal window opened, Escape did not close the frame, and no scripted message box
        // appeared, which a backup run or a new profile would have caused.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << tab;
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_TRUE(m_messages.Shown().empty()) << tab;
    }

    // The New-profile dialog and the About box stay open under both keys; their buttons close them.
    const struct
    {
        // Label used in the failure messages.
        const char* name;
        // Opens the dialog; it returns only after the handler has closed the dialog.
        std::function<void()> open;
        // objectName of the button that closes the dialog once the keys have been tried.
        const char* closeButton;
    } dialogs[] = {
        {"New-profile dialog", [this] { ShowTab(0), PressButton("newButton"); }, "cancelButton"},
        {"About box", [this] { ChooseMenuItem(QStringLiteral("Help"), QStringLiteral("About Zephyrcask...")); },
         "okButton"},
    };
    // The handler is armed anew for each dialog, before open() runs.
    for (const auto& d : dialogs) {
        bool stayedOpen = false;
        // Visibility is read after all three keys have been pressed; the close button is then
        // clicked so that open() can return.
        WhenModal([&](QWidget* dialog) {
            for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
                Key(key);
            stayedOpen = dialog->isVisible();
            Click(dialog->findChild<QWidget*>(QString::fromUtf8(d.closeButton)));
        });
        d.open();
        EXPECT_TRUE(stayedOpen) << d.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << d.name;
    }
    EXPECT_EQ(Doc().FindProfile(""), 0) << "no profile was made";

    // A message box answers its default button on Enter: Yes in a question.
    CQtMessageBox boxes(&Frame());
    const struct
    {
        // Message box flags passed to Show.
        unsigned type;
        // The single key pressed while the box is shown.
        Qt::Key key;
        // The ID that Show must return for that key.
        int answer;
    } boxCases[] = {
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, IDYES},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Enter, IDYES},
        {MB_ICONINFORMATION, Qt::Key_Return, IDOK},
        {MB_ICONINFORMATION, Qt::Key_Escape, IDOK},
    };
    // A box that has only OK answers IDOK on Escape too, as the last case checks.
    for (const auto& b : boxCases) {
        // The handler presses the key in the box; Show returns whichever answer that key gave.
        WhenModal([&](QWidget*) { Key(b.key); });
        EXPECT_EQ(boxes.Show("Verify deletion", "Sure ?", b.type), b.answer) << b.type << " " << b.key;
    }

    // Escape closes an open menu, and the window stays.
    QMenuBar* bar = Frame().menuBar();
    // Clicking the centre of the first menu title opens its menu as a popup.
    Click(bar, bar->actionGeometry(bar->actions().at(0)).center());
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Key(Qt::Key_Escape);
    // The popup may close only after pending events run, so the test waits rather than checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(Frame().isVisible());

    // Escape cancels the folder picker: the database folder stays.
    m_messages.QueueAnswer(IDOK);
    WhenModal([](QWidget* picker) {
        // Checks that the modal window is the folder picker before Escape is pressed, so the key
        // cannot land in some other dialog.
        EXPECT_EQ(picker->objectName(), QStringLiteral("folderDialog"));
        Key(Qt::Key_Escape);
    });
    ChooseMenuItem(QStringLiteral("File"), QStringLiteral("Set Zephyrcask database folder"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The database folder is still the fixture's data folder, DataFile("").
    EXPECT_EQ(Doc().m_strDatabaseFolder, DataFile(""));
}

TEST_F(ReachTest, CutTextShowsWholeAsATooltip)
{
    // A 40-character comment is too long for the comments field, so it shows cut.
    const std::string longName(40, 'x');
    const std::string longPath = m_files.Path("a folder with a long name/and a file with a longer name still.txt");
    // The third member of the session profile is its comment; the single item copies longPath to
    // "/s".
    WriteEarlierSession({{"Docs", {{longPath, "/s", EItemKind::File}}, longName}});
    ASSERT_TRUE(Start());
    OpenProfile(QStringLiteral("Docs"));
    ShowTab(2);
    CBackupPage& backup = *View().BackupPage();
    QAbstractItemView* items = backup.findChild<QAbstractItemView*>(QStringLiteral("currentProfileDefinition"));
    // In row 0, column 1 shows the long source path and column 2 the short destination "/s".
    const QModelIndex from = items->model()->index(0, 1);
    const QModelIndex to = items->model()->index(0, 2);
    // visualRect is in viewport coordinates; it is mapped into the view, because MoveTo takes a
    // point in the widget it is given.
    const QPoint fromCell = items->viewport()->mapTo(items, items->visualRect(from).center());
    const QPoint toCell = items->viewport()->mapTo(items, items->visualRect(to).center());
    const struct
    {
        const char* name;
        QWidget* widget;
        QPoint point;
        QString tip;
    } cases[] = {
        {"a cut path in a list", items, fromCell, QString::fromStdString(longPath)},
        {"a cut comment", backup.CommentsField(), backup.CommentsField()->rect().center(),
         QString::fromStdString(longName)},
        {"a short path", items, toCell, QString()},
        {"a short name", backup.NameField(), backup.NameField()->rect().center(), QString()},
    };
    // Two cases expect a tooltip holding the whole text, and two where the text fits expect none.
    for (const auto& c : cases) {
        // Any tooltip left from the previous case is hidden and the mouse is moved to a corner of
        // the frame, so each case starts a fresh hover with no tooltip showing.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        MoveTo(&Frame(), QPoint(2, 2));
        MoveTo(c.widget, c.point);
        // Where no tooltip is expected, the 1.5 s wait outlasts the hover delay; where one is, the
        // wait ends as soon as it shows, or after 5 s.
        const bool shown = QTest::qWaitFor([] { return QToolTip::isVisible(); }, c.tip.isEmpty() ? 1500 : 5000);
        // A tooltip where the text fits fails as surely as a missing one.
        EXPECT_EQ(shown, !c.tip.isEmpty()) << c.name;
        if (shown) {
            EXPECT_EQ(QToolTip::text(), c.tip) << c.name;
        }
    }
}
