/*
 * Drives CShellTreeCtrl and CFolderTreeCtrl against a temporary folder set as HOME, opening and
 * closing items by double clicks as a person does. The tests check the two top-level items and
 * their placeholders, folders listed before files, which entries each tree lists, full paths, the
 * image-list bookkeeping across repeated opening and closing, and the background reading of a
 * large folder. SetUp swaps the environment before each test and TearDown restores it, so every
 * tree is built after HOME points at the fixture's folder.
 */
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "TreeItems.h"
#include "UserInput.h"
#include "controls/CFolderTreeCtrl.h"
#include "platform/SystemPlaces.h"
#include "support/CTempDir.h"

namespace {

// The desktop root is the home folder here: a fresh temporary one with no desktop folder in it.
class ShellTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME is then set to the temporary path minus its last character, the trailing separator
        // that folder paths such as m_home.Path("alpha/") carry.
        m_oldHome = std::getenv("HOME");
        // An empty saved value stands for unset, so TearDown leaves the variable unset in that
        // case.
        m_oldConfig = std::getenv("XDG_CONFIG_HOME") != nullptr ? std::getenv("XDG_CONFIG_HOME") : "";
        ::setenv("HOME", m_home.Path().substr(0, m_home.Path().size() - 1).c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        // At the top there are four folders and two files, the six entries the source tree lists
        // and the four the destination tree lists; deep.txt and a.txt give each tree something one
        // level down.
        m_home.CreateDir("alpha");
        m_home.CreateFile("notes.txt", "n");
        m_home.CreateDir("beta");
        m_home.CreateFile(".hidden", "h");
        m_home.CreateDir("empty");
        m_home.CreateFile("files only/a.txt", "a");
        m_home.CreateFile("alpha/deep.txt", "d");
    }
    void TearDown() override
    {
        ::setenv("HOME", m_oldHome.c_str(), 1);
        if (!m_oldConfig.empty())
            ::setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    }

    // The tree as a window of its own, opened as a person opens it.
    static void Show(CShellTreeCtrl& tree)
    {
        // The top-level items are built before showing, and the window is sized so that items are
        // on screen for the clicks.
        tree.Refresh(true);
        tree.resize(300, 500);
        tree.show();
        // Input goes to the window at window coordinates, so it must be exposed before any click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    // A double click opens a closed item and closes an open one; the click helper then waits until
    // every tree has finished reading.
    static void Toggle(const CShellTreeCtrl& tree, const QTreeWidgetItem* item) { DoubleClickItem(&tree, item); }

    // An unread or empty level has one child with empty text, which shows as
    // QStringList{QString()}.
    static QStringList ChildTexts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.append(item->child(i)->text(0));
        return texts;
    }

    CTempDir m_home;
    std::string m_oldHome;
    std::string m_oldConfig;
};

} // namespace

TEST_F(ShellTreeTest, FreshTreeHasDrivesThenTheDesktopFolderCollapsed)
{
    CShellTreeCtrl tree(nullptr);
    tree.Refresh(true);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Drives"));
    EXPECT_EQ(tree.topLevelItem(1), tree.DesktopItem());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(tree.topLevelItem(i)->isExpanded());
        EXPECT_EQ(ChildTexts(tree.topLevelItem(i)), QStringList{QString()}) << "one placeholder";
    }
    // The image count starts at 4 before any level is read.
    EXPECT_EQ(tree.ImageCount(), 4) << "two blanks and the two root pictures";
    // The Drives item has an empty path; the desktop item's path is the home folder with its
    // trailing separator.
    EXPECT_EQ(tree.GetItemFullPath(tree.DrivesItem()), "");
    EXPECT_EQ(tree.GetItemFullPath(tree.DesktopItem()), m_home.Path());
}

TEST_F(ShellTreeTest, FoldersComeBeforeFilesAndEachTreeShowsWhatItShould)
{
    CShellTreeCtrl source(nullptr);
    CFolderTreeCtrl destination(nullptr);
    // The casts give the initializer list a single element type.
    for (CShellTreeCtrl* tree : {static_cast<CShellTreeCtrl*>(&source), static_cast<CShellTreeCtrl*>(&destination)}) {
        Show(*tree);
        Toggle(*tree, tree->DesktopItem());
    }
    const QStringList sourceChildren = ChildTexts(source.DesktopItem());
    // Six entries means four folders plus two files; the first four must be folders, in any order.
    EXPECT_EQ(sourceChildren.size(), 6);
    const QStringList folders{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("empty"),
                              QStringLiteral("files only")};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(folders.contains(sourceChildren[i])) << "folders first: " << sourceChildren[i].toStdString();
    EXPECT_TRUE(sourceChildren.contains(QStringLiteral(".hidden")));
    EXPECT_TRUE(sourceChildren.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(ChildTexts(destination.DesktopItem()).size(), 4) << "folders only";

    // An empty folder shows a placeholder in both trees; a folder of files shows them only in the source.
    for (CShellTreeCtrl* tree : {static_cast<CShellTreeCtrl*>(&source), static_cast<CShellTreeCtrl*>(&destination)}) {
        QTreeWidgetItem* empty = ChildNamed(tree->DesktopItem(), QStringLiteral("empty"));
        // An empty folder keeps a placeholder rather than having no children.
        Toggle(*tree, empty);
        EXPECT_EQ(ChildTexts(empty), QStringList{QString()});
        EXPECT_EQ(tree->GetItemFullPath(empty->child(0)), "") << "a placeholder has no path";
    }
    QTreeWidgetItem* filesOnly = ChildNamed(source.DesktopItem(), QStringLiteral("files only"));
    Toggle(source, filesOnly);
    EXPECT_EQ(ChildTexts(filesOnly), QStringList{QStringLiteral("a.txt")});
    QTreeWidgetItem* folderOfFiles = ChildNamed(destination.DesktopItem(), QStringLiteral("files only"));
    Toggle(destination, folderOfFiles);
    // The destination tree lists no files, so a folder holding only files reads as empty there.
    EXPECT_EQ(ChildTexts(folderOfFiles), QStringList{QString()});
}

TEST_F(ShellTreeTest, PathsOfDrivesFoldersAndFiles)
{
    CShellTreeCtrl tree(nullptr);
    Show(tree);
    Toggle(tree, tree.DesktopItem());
    QTreeWidgetItem* alpha = ChildNamed(tree.DesktopItem(), QStringLiteral("alpha"));
    // Folder paths end with a separator, file paths do not.
    EXPECT_EQ(tree.GetItemFullPath(alpha), m_home.Path("alpha/"));
    Toggle(tree, alpha);
    EXPECT_EQ(tree.GetItemFullPath(ChildNamed(alpha, QStringLiteral("deep.txt"))), m_home.Path("alpha/deep.txt"));
    EXPECT_EQ(tree.GetItemFullPath(ChildNamed(tree.DesktopItem(), QStringLiteral("notes.txt"))),
              m_home.Path("notes.txt"));

    Toggle(tree, tree.DrivesItem());
    const std::vector<std::string> drives = GetLogicalDrives();
    // Opening Drives lists one child per entry of GetLogicalDrives, and the first of them is the
    // root.
    ASSERT_EQ(tree.DrivesItem()->childCount(), static_cast<int>(drives.size()));
    QTreeWidgetItem* root = tree.DrivesItem()->child(0);
    EXPECT_EQ(tree.GetItemFullPath(root), "/");
    Toggle(tree, root);
    QTreeWidgetItem* tmp = ChildNamed(root, QStringLiteral("tmp"));
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(tree.GetItemFullPath(tmp), "/tmp/");
}

TEST_F(ShellTreeTest, ClosingALevelGivesEveryImageBack)
{
    // The fifty files make opening alpha add many images, so leaks or gaps would show.
    for (int i = 0; i < 50; ++i)
        m_home.CreateFile("alpha/file" + std::to_string(i), "x");
    CShellTreeCtrl tree(nullptr);
    Show(tree);
    // The desktop item is closed only on even cycles, so alpha is reopened both under a freshly
    // read desktop and under one that stayed open.
    for (int cycle = 0; cycle < 20; ++cycle) {
        if (!tree.DesktopItem()->isExpanded())
            Toggle(tree, tree.DesktopItem());
        QTreeWidgetItem* alpha = ChildNamed(tree.DesktopItem(), QStringLiteral("alpha"));
        Toggle(tree, alpha);
        Toggle(tree, tree.DrivesItem());
        // Two images for every item that is not a placeholder.
        int items = 0;
        QTreeWidgetItemIterator it(&tree);
        for (; *it != nullptr; ++it)
            items += (*it)->text(0).isEmpty() || (*it)->parent() == nullptr ? 0 : 1;
        EXPECT_EQ(tree.ImageCount(), 4 + 2 * items);
        Toggle(tree, alpha);
        if (cycle % 2 == 0)
            Toggle(tree, tree.DesktopItem());
        Toggle(tree, tree.DrivesItem());
    }
    if (tree.DesktopItem()->isExpanded())
        Toggle(tree, tree.DesktopItem());
    // Once everything is closed, only the four fixed images are left.
    EXPECT_EQ(tree.ImageCount(), 4);
    // The items left still point at their own images.
    Toggle(tree, tree.DesktopItem());
    for (int i = 0; i < tree.DesktopItem()->childCount(); ++i) {
        const auto [image, selected] = tree.ImagesOf(tree.DesktopItem()->child(i));
        // Child i holds images 4+2i and 5+2i, so freed slots were renumbered with no gaps.
        EXPECT_EQ(image, 4 + 2 * i);
        EXPECT_EQ(selected, 5 + 2 * i);
    }
    // What is painted comes from the list: after all the renumbering, folders still show the folder
    // picture and files the file picture.
    const auto picture = [&tree](const char* name) {
        // Equal cache keys mean the same icon data.
        return ChildNamed(tree.DesktopItem(), QString::fromUtf8(name))->icon(0).cacheKey();
    };
    EXPECT_EQ(picture("alpha"), picture("beta"));
    EXPECT_EQ(picture("notes.txt"), picture(".hidden"));
    EXPECT_NE(picture("alpha"), picture("notes.txt"));
}

TEST_F(ShellTreeTest, EachLevelIsListedAsAFileManagerListsIt)
{
    // The expected orders put folders, including a link to one, before files. Names are compared
    // without regard to case and with numbers by value, and dotted names come last in each group;
    // the broken link sorts as a file.
    for (const char* folder : {"order/Zeta", "order/alpha", "order/.config", "order/Photos 10", "order/Photos 9"})
        m_home.CreateDir(folder);
    for (const char* file : {"order/b.txt", "order/A.txt", "order/.profile", "order/file2", "order/file10"})
        m_home.CreateFile(file, "x");
    // One link points to a folder, the other to a target that does not exist.
    ASSERT_EQ(::symlink(m_home.Path("order/alpha").c_str(), m_home.Path("order/link to alpha").c_str()), 0);
    ASSERT_EQ(::symlink(m_home.Path("order/gone").c_str(), m_home.Path("order/broken link").c_str()), 0);

    CShellTreeCtrl source(nullptr);
    CFolderTreeCtrl destination(nullptr);
    const struct
    {
        CShellTreeCtrl* tree;
        const char* order;
    } cases[] = {
        {&source, "alpha|link to alpha|Photos 9|Photos 10|Zeta|.config|A.txt|b.txt|broken link|file2|file10|.profile"},
        {&destination, "alpha|link to alpha|Photos 9|Photos 10|Zeta|.config"},
    };
    for (const auto& c : cases) {
        Show(*c.tree);
        Toggle(*c.tree, c.tree->DesktopItem());
        QTreeWidgetItem* order = ChildNamed(c.tree->DesktopItem(), QStringLiteral("order"));
        Toggle(*c.tree, order);
        EXPECT_EQ(ChildTexts(order).join(QLatin1Char('|')).toStdString(), c.order);
        // A link to a folder opens like the folder.
        QTreeWidgetItem* link = ChildNamed(order, QStringLiteral("link to alpha"));
        // A link to a folder keeps its own name in the path and gets the folder's trailing
        // separator.
        EXPECT_EQ(c.tree->GetItemFullPath(link), m_home.Path("order/link to alpha/"));
    }
}

TEST_F(ShellTreeTest, ALargeFolderFillsInWhileTheWindowAnswersAndStopsWhenClosed)
{
    // More entries than go in at once: read off the interface thread, then added a few hundred at a time.
    constexpr int kEntries = 20000;
    m_home.CreateDir("big");
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        // Five-digit numbering makes the name order the creation order, from file00000 to
        // file19999.
        std::snprintf(name, sizeof name, "big/file%05d", i);
        m_home.CreateFile(name, "");
    }
    CShellTreeCtrl tree(nullptr);
    Show(tree);
    Toggle(tree, tree.DesktopItem());
    QTreeWidgetItem* big = ChildNamed(tree.DesktopItem(), QStringLiteral("big"));
    // The click selects big, so the arrow keys act on it.
    ClickItem(&tree, big);
    QWindow* window = tree.windowHandle();

    for (const bool closedWhileRead : {true, false}) {
        // The key opens the folder and returns before it is all there.
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_TRUE(tree.IsReading());
        EXPECT_LT(big->childCount(), kEntries);
        if (closedWhileRead) {
            // Closing while it is being read must end the read and leave only the placeholder.
            QTest::keyClick(window, Qt::Key_Left);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !tree.IsReading(); }, 10000));
            ASSERT_EQ(big->childCount(), 1) << "a closed folder went on filling in";
            EXPECT_TRUE(big->child(0)->text(0).isEmpty());
            // The second pass opens the folder again and lets the read finish.
            continue;
        }
        // The window answers meanwhile: the selection moves down into what is there.
        QTest::keyClick(window, Qt::Key_Down);
        EXPECT_EQ(tree.currentItem()->parent(), big);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tree.IsReading(); }, 10000));
        // The exact count shows that no status or placeholder row is left and no entry is missing.
        ASSERT_EQ(big->childCount(), kEntries) << "the status line stayed, or entries are missing";
        EXPECT_EQ(big->child(0)->text(0), QStringLiteral("file00000"));
        EXPECT_EQ(big->child(kEntries - 1)->text(0), QStringLiteral("file19999"));
    }
}
