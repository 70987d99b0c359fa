#include <QCheckBox>
#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include "CAppFixture.h"
#include "Screenshots.h"
#include "TreeItems.h"
#include "UserInput.h"
#include "app/CZephyrcaskView.h"
#include "controls/CShellTreeCtrl.h"
#include "pages/CDefinePage.h"
#include "store/ExclusionFile.h"

namespace {

const QString kExclusions = QStringLiteral("Exclusions...");
const QString kLeaveOut = QStringLiteral("Leave this out");

// A profile "Docs" whose one item is the folder docs, backed up into save/docs, opened on the Define page.
class ExclusionsTest : public CAppFixture
{
public:
    void StartOnTheDefinePage(const std::string& rules = {})
    {
        m_files.CreateFile("docs/notes.txt", "notes");
        m_files.CreateFile("docs/a.tmp", "a");
        m_files.CreateFile("docs/build/x.o", "x");
        m_files.CreateFile("docs/build/y.o", "y");
        m_files.CreateFile("docs/cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
        m_files.CreateFile("elsewhere/b.txt", "b");
        m_files.CreateDir("save");
        if (!rules.empty())
            m_home.CreateFile("data/" + ExclusionFileNameOf(0), rules);
        WriteEarlierSession({{"Docs", {{m_files.Path("docs/"), m_files.Path("save/docs"), EItemKind::Folder}}, {}}});
        ASSERT_TRUE(Start());
        OpenProfile(QStringLiteral("Docs"));
        ShowTab(1);
    }

    CDefinePage& Page() const { return *View().DefinePage(); }
    std::string RulesFile() const { return DataFile(ExclusionFileNameOf(0)); }

    // Waits until the dialog's count line says what is left out, with the number given.
    static void ExpectCount(QWidget* dialog, const QString& said)
    {
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("leftOutCount"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == said; })) << count->text().toStdString();
    }

    // Chooses the command of this text in the context menu that opens next, which offers those of offered.
    static void ChooseInPopup(const QString& text, const QStringList& offered)
    {
        WhenPopup([text, offered](QWidget* popup) {
            auto* menu = static_cast<QMenu*>(popup);
            QStringList texts;
            for (const QAction* action : menu->actions())
                texts << action->text().remove(QLatin1Char('&'));
            EXPECT_EQ(texts, offered);
            const auto named = std::find(texts.begin(), texts.end(), text);
            ASSERT_NE(named, texts.end()) << "no " << text.toStdString() << " in the menu";
            Click(menu, menu->actionGeometry(menu->actions()[static_cast<int>(named - texts.begin())]).center());
        });
    }

    // Opens the source tree down to docs in the desktop (home) folder.
    QTreeWidgetItem* OpenDocsInSourceTree() const
    {
        CShellTreeCtrl* tree = Page().SourceTree();
        DoubleClickItem(tree, tree->DesktopItem());
        QTreeWidgetItem* docs = ChildNamed(tree->DesktopItem(), QStringLiteral("docs"));
        DoubleClickItem(tree, docs);
        return docs;
    }
};

QString Counted(int entries)
{
    return entries == 1 ? QStringLiteral("These rules leave out 1 entry of the profile's items.")
                        : QStringLiteral("These rules leave out %1 entries of the profile's items.").arg(entries);
}

} // namespace

// From the File menu: each rule typed changes the count; a line that is no rule is shown with its reason
// and OK refuses it; with it gone and the built-in rule unticked, OK saves the rules.
TEST_F(ExclusionsTest, FromTheMenuBarTypedRulesAreCountedABadLineIsRefusedAndOkSavesThem)
{
    StartOnTheDefinePage();
    WhenModal([this](QWidget* dialog) {
        ExpectCount(dialog, Counted(1)); // the tagged cache folder
        Type(QStringLiteral("*.tmp"));
        ExpectCount(dialog, Counted(2));
        Key(Qt::Key_Return);
        Type(QStringLiteral("build/"));
        ExpectCount(dialog, Counted(3));
        Key(Qt::Key_Return);
        Type(QStringLiteral("[oops"));
        auto* bad = dialog->findChild<QLabel*>(QStringLiteral("badLines"));
        EXPECT_TRUE(bad->isVisible());
        EXPECT_EQ(bad->text(), QStringLiteral("Line 3 is no rule: its \"[\" at character 1 is never closed by \"]\""));
        Screenshot(dialog, QStringLiteral("exclusions-bad-line"));
        Click(dialog->findChild<QWidget*>(QStringLiteral("okButton")));
        ASSERT_EQ(m_messages.Shown().size(), 1U);
        EXPECT_EQ(m_messages.Shown()[0].strCaption, "Exclusions");
        EXPECT_EQ(m_messages.Shown()[0].strText.rfind("Line 3 is no rule: ", 0), 0U) << m_messages.Shown()[0].strText;
        EXPECT_FALSE(FileExists(RulesFile())) << "nothing is saved while a line is no rule";
        ASSERT_TRUE(dialog->isVisible());
        // Back in the editor, the line taken away with the line break before it.
        Click(dialog->findChild<QWidget*>(QStringLiteral("rulesEditor")));
        Key(Qt::Key_End, Qt::ControlModifier);
        for (int key = 0; key < 6; ++key)
            Key(Qt::Key_Backspace);
        EXPECT_FALSE(bad->isVisible());
        auto* builtIn = dialog->findChild<QCheckBox*>(QStringLiteral("cacheDirTags"));
        AltKey('c'); // its underlined letter clicks it, as a click shows, a moment later
        EXPECT_TRUE(QTest::qWaitFor([builtIn] { return !builtIn->isChecked(); }));
        ExpectCount(dialog, Counted(2));
        auto* noDump = dialog->findChild<QCheckBox*>(QStringLiteral("noDump"));
        EXPECT_TRUE(noDump->isChecked());
        AltKey('d');
        EXPECT_TRUE(QTest::qWaitFor([noDump] { return !noDump->isChecked(); }));
        ExpectCount(dialog, Counted(2));
        Screenshot(dialog, QStringLiteral("exclusions"));
        Click(dialog->findChild<QWidget*>(QStringLiteral("okButton")));
    });
    ChooseMenuItem(QStringLiteral("File"), kExclusions);
    EXPECT_EQ(ReadWholeFile(RulesFile()), "*.tmp\nbuild/\n#!no-cachedir-tag\n#!no-nodump\n");
}

// From the item list's context menu, opened with Shift+F10 on its row: the rules as saved, each built-in
// rule's line as its check box; Cancel writes nothing.
TEST_F(ExclusionsTest, FromTheItemListsMenuTheSavedRulesShowAndCancelWritesNothing)
{
    StartOnTheDefinePage("*.tmp\n#!no-nodump\n#!no-cachedir-tag\n");
    ClickRow(Page().ItemView(), 0);
    WhenPopup([this](QWidget* /*popup*/) {
        WhenModal([this](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("rulesEditor"))->toPlainText(),
                      QStringLiteral("*.tmp\n"));
            EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("cacheDirTags"))->isChecked());
            EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("noDump"))->isChecked());
            ExpectCount(dialog, Counted(1));
            Key(Qt::Key_End, Qt::ControlModifier);
            Type(QStringLiteral("*.o"));
            ExpectCount(dialog, Counted(3));
            Click(dialog->findChild<QWidget*>(QStringLiteral("cancelButton")));
        });
        Key(Qt::Key_E); // the command's underlined letter
    });
    Key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(ReadWholeFile(RulesFile()), "*.tmp\n#!no-nodump\n#!no-cachedir-tag\n");
    EXPECT_TRUE(m_messages.Shown().empty());
}

// "Leave this out" on a folder below the item adds its anchored rule, once however often it is chosen,
// and the next backup leaves the folder out; on the item itself, or outside it, it is not offered. The
// source tree's menu opens the rules too.
TEST_F(ExclusionsTest, LeaveThisOutOnAFolderBelowTheItemAddsItsRuleOnceAndTheBackupLeavesItOut)
{
    StartOnTheDefinePage();
    CShellTreeCtrl* tree = Page().SourceTree();
    QTreeWidgetItem* docs = OpenDocsInSourceTree();
    const QStringList both = {kLeaveOut, kExclusions};
    const QStatusBar* statusBar = View().window()->findChild<QStatusBar*>();
    for (const QString& said : {QStringLiteral("The profile now leaves out /build/."),
                                QStringLiteral("The profile already leaves out /build/.")}) {
        ChooseInPopup(kLeaveOut, both);
        RightClickItem(tree, ChildNamed(docs, QStringLiteral("build")));
        EXPECT_EQ(statusBar->currentMessage(), said);
    }
    EXPECT_EQ(ReadWholeFile(RulesFile()), "/build/\n");
    // The Menu key opens it on the current row.
    ClickItem(tree, ChildNamed(docs, QStringLiteral("a.tmp")));
    ChooseInPopup(kLeaveOut, both);
    Key(Qt::Key_Menu);
    EXPECT_EQ(ReadWholeFile(RulesFile()), "/build/\n/a.tmp\n");
    // On the item itself, or outside it, only Exclusions... is offered: it shows the rules added.
    for (QTreeWidgetItem* notBelow : {docs, ChildNamed(tree->DesktopItem(), QStringLiteral("elsewhere"))}) {
        WhenModal([](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("rulesEditor"))->toPlainText(),
                      QStringLiteral("/build/\n/a.tmp\n"));
            ExpectCount(dialog, Counted(3));
            Click(dialog->findChild<QWidget*>(QStringLiteral("cancelButton")));
        });
        ChooseInPopup(kExclusions, {kExclusions});
        RightClickItem(tree, notBelow);
    }
    EXPECT_EQ(ReadWholeFile(RulesFile()), "/build/\n/a.tmp\n");

    ShowTab(2);
    PressButton("backupButton");
    EXPECT_EQ(ReadWholeFile(m_files.Path("save/docs/notes.txt")), "notes");
    EXPECT_EQ(ListFolder(m_files.Path("save/docs")), "notes.txt") << "nor is the tagged cache folder copied";
}
