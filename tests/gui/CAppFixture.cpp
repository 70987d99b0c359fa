/*
 * Starts the whole program inside a test and drives it through its window. WriteEarlierSession
 * saves data files through a document of its own before Start, using the same folders that Start
 * passes to the program, so the program finds those files when it starts. SetUp points HOME and
 * XDG_DATA_HOME at the test's temporary folders. TearDown closes any modal dialogs, destroys the
 * program and then undoes both settings. View, Frame and Doc all go through m_app, so every helper
 * that uses them needs Start to have succeeded first.
 */
#include "CAppFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "UserInput.h"
#include "app/CMainFrame.h"
#include "app/CZephyrcaskView.h"
#include "pages/CPage.h"
#include "pages/CProfilesPage.h"
#include "platform/FileSystem.h"
#include "store/CZephyrcaskDoc.h"

void CAppFixture::WriteEarlierSession(const std::vector<CSavedProfile>& profiles, const std::vector<CLogRecord>& log)
{
    // Built with the same message box, clock and Folders() as the program that Start makes, so its
    // files land where that program will look.
    CZephyrcaskDoc doc(m_messages, m_clock, Folders());
    doc.m_strDatabaseFolder = DataFile("");
    // The folder is created with owner-only permissions. A failed ASSERT here returns only from
    // this helper, not from the calling test.
    ASSERT_EQ(CreateFolderPath(doc.m_strDatabaseFolder, 0700), 0);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const int slot = static_cast<int>(i);
        // A skipped slot keeps the later slots at their indices: {{}, {}, {"Docs", ...}} saves
        // Docs alone, in slot 2.
        if (profiles[i].strName.empty())
            continue;
        doc.m_strProfileName[i] = profiles[i].strName;
        doc.m_strComment[i] = profiles[i].strComment;
        doc.m_nCreatedYear[i] = 2026;
        doc.m_nCreatedMonth[i] = 12;
        doc.m_nCreatedDay[i] = 1;
        doc.m_nCreatedHour[i] = 9;
        // Every profile gets the same fixed creation time except the seconds, which equal the
        // slot, so slots 0 and 3 are three seconds apart.
        doc.m_nCreatedSecond[i] = slot;
        SaveProfileFile(doc, slot, profiles[i].items);
    }
    // The catalogue is saved after the profile files. The log is then saved through the same
    // document, with no records by default.
    doc.SaveCatalogue();
    CBackupLog earlier;
    earlier.Records() = log;
    earlier.SaveLog(doc);
}

void CAppFixture::SetUp()
{
    // The old HOME is kept for TearDown. The new HOME is m_files' path with its last character,
    // the trailing slash, cut off.
    m_strOldHome = std::getenv("HOME");
    ::setenv("HOME", m_files.Path().substr(0, m_files.Path().size() - 1).c_str(), 1);
    // What a restore replaces goes to this test's own Trash.
    m_dataHome.emplace("XDG_DATA_HOME", m_files.Path("data"));
}

bool CAppFixture::Start()
{
    m_app = std::make_unique<CZephyrcaskApp>(m_messages, m_clock, Folders());
    if (!m_app->InitInstance())
        return false;
    // On an X server without a window manager nobody else makes the window active.
    Frame().activateWindow();
    // EXPECT, not ASSERT, so a window that never becomes active is recorded as a failure while
    // Start still returns true.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    return true;
}

void CAppFixture::TearDown()
{
    // Loops because closing one modal widget can leave another one active.
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    // The program is destroyed before the environment is restored, so its shutdown still sees the
    // test's folders.
    m_app.reset();
    m_dataHome.reset();
    ::setenv("HOME", m_strOldHome.c_str(), 1);
}

CZephyrcaskView& CAppFixture::View() const
{
    return *m_app->View();
}

CMainFrame& CAppFixture::Frame() const
{
    return *m_app->MainFrame();
}

CZephyrcaskDoc& CAppFixture::Doc() const
{
    return m_app->Doc();
}

void CAppFixture::ShowTab(int index) const
{
    QTabBar* tabs = View().TabBar();
    // Clicks the centre of the tab's rectangle, then checks that the bar actually switched to that
    // index.
    Click(tabs, tabs->tabRect(index).center());
    EXPECT_EQ(tabs->currentIndex(), index);
}

QAbstractButton* CAppFixture::Button(const char* name) const
{
    // Only the page of the current tab is searched, by object name. A miss is recorded with the
    // name, and nullptr is returned.
    auto* button = View().Page(View().TabBar()->currentIndex())->findChild<QAbstractButton*>(QString::fromUtf8(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

void CAppFixture::PressButton(const char* name) const
{
    Click(Button(name));
}

void CAppFixture::CreateProfile(const char* name, int second)
{
    m_clock.Set({2026, 12, 12, 10, 0, second});
    // Registered before New is pressed, because the dialog opens modally and the press returns
    // only once it has been answered.
    WhenModal([name](QWidget* dialog) {
        if (name == nullptr) {
            Click(dialog->findChild<QWidget*>(QStringLiteral("cancelButton")));
            return;
        }
        Type(QString::fromUtf8(name));
        Click(dialog->findChild<QWidget*>(QStringLiteral("okButton")));
    });
    PressButton("newButton");
}

void CAppFixture::ChooseMenuItem(const QString& menu, const QString& item) const
{
    QMenuBar* bar = Frame().menuBar();
    for (QAction* title : bar->actions()) {
        // The '&' markers are removed before comparing, so a title "&File" matches "File".
        if (title->text().remove(QLatin1Char('&')) != menu)
            continue;
        Click(bar, bar->actionGeometry(title).center());
        QMenu* opened = title->menu();
        // The menu must be shown before its item geometry means anything. The first matching item
        // is clicked and the helper returns; if nothing matches, a non-fatal failure names both
        // texts.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(opened));
        for (QAction* action : opened->actions()) {
            if (action->text().remove(QLatin1Char('&')) == item)
                return Click(opened, opened->actionGeometry(action).center());
        }
    }
    ADD_FAILURE() << "no menu item " << menu.toStdString() << " > " << item.toStdString();
}

void CAppFixture::OpenProfile(const QString& name) const
{
    QTreeWidget* list = View().ProfilesPage()->ProfileList();
    // Matches column 1 exactly. Exactly one row must match, otherwise the helper stops before
    // clicking anything.
    const QList<QTreeWidgetItem*> rows = list->findItems(name, Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1) << name.toStdString();
    ClickItem(list, rows[0]);
    PressButton("selectButton");
}
