#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "TreeItems.h"
#include "controls/CShellTreeCtrl.h"
#include "platform/SystemPlaces.h"
#include "support/CTempDir.h"

namespace {

// The desktop root is the home folder here: a fresh temporary one with no desktop folder in it.
class ShellTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME");
        m_oldConfig = std::getenv("XDG_CONFIG_HOME") != nullptr ? std::getenv("XDG_CONFIG_HOME") : "";
        ::setenv("HOME", m_home.Path().substr(0, m_home.Path().size() - 1).c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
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
    EXPECT_EQ(tree.ImageCount(), 4) << "two blanks and the two root pictures";
    EXPECT_EQ(tree.GetItemFullPath(tree.DrivesItem()), "");
    EXPECT_EQ(tree.GetItemFullPath(tree.DesktopItem()), m_home.Path());
}

TEST_F(ShellTreeTest, FoldersComeBeforeFilesAndEachTreeShowsWhatItShould)
{
    CShellTreeCtrl source(nullptr);
    CFolderTreeCtrl destination(nullptr);
    for (CShellTreeCtrl* tree : {static_cast<CShellTreeCtrl*>(&source), static_cast<CShellTreeCtrl*>(&destination)}) {
        tree->Refresh(true);
        tree->DesktopItem()->setExpanded(true);
    }
    const QStringList sourceChildren = ChildTexts(source.DesktopItem());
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
        empty->setExpanded(true);
        EXPECT_EQ(ChildTexts(empty), QStringList{QString()});
        EXPECT_EQ(tree->GetItemFullPath(empty->child(0)), "") << "a placeholder has no path";
    }
    QTreeWidgetItem* filesOnly = ChildNamed(source.DesktopItem(), QStringLiteral("files only"));
    filesOnly->setExpanded(true);
    EXPECT_EQ(ChildTexts(filesOnly), QStringList{QStringLiteral("a.txt")});
    QTreeWidgetItem* folderOfFiles = ChildNamed(destination.DesktopItem(), QStringLiteral("files only"));
    folderOfFiles->setExpanded(true);
    EXPECT_EQ(ChildTexts(folderOfFiles), QStringList{QString()});
}

TEST_F(ShellTreeTest, PathsOfDrivesFoldersAndFiles)
{
    CShellTreeCtrl tree(nullptr);
    tree.Refresh(true);
    tree.DesktopItem()->setExpanded(true);
    QTreeWidgetItem* alpha = ChildNamed(tree.DesktopItem(), QStringLiteral("alpha"));
    EXPECT_EQ(tree.GetItemFullPath(alpha), m_home.Path("alpha/"));
    alpha->setExpanded(true);
    EXPECT_EQ(tree.GetItemFullPath(ChildNamed(alpha, QStringLiteral("deep.txt"))), m_home.Path("alpha/deep.txt"));
    EXPECT_EQ(tree.GetItemFullPath(ChildNamed(tree.DesktopItem(), QStringLiteral("notes.txt"))),
              m_home.Path("notes.txt"));

    tree.DrivesItem()->setExpanded(true);
    const std::vector<std::string> drives = GetLogicalDrives();
    ASSERT_EQ(tree.DrivesItem()->childCount(), static_cast<int>(drives.size()));
    QTreeWidgetItem* root = tree.DrivesItem()->child(0);
    EXPECT_EQ(tree.GetItemFullPath(root), "/");
    root->setExpanded(true);
    QTreeWidgetItem* tmp = ChildNamed(root, QStringLiteral("tmp"));
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(tree.GetItemFullPath(tmp), "/tmp/");
}

TEST_F(ShellTreeTest, ClosingALevelGivesEveryImageBack)
{
    for (int i = 0; i < 50; ++i)
        m_home.CreateFile("alpha/file" + std::to_string(i), "x");
    CShellTreeCtrl tree(nullptr);
    tree.Refresh(true);
    for (int cycle = 0; cycle < 20; ++cycle) {
        tree.DesktopItem()->setExpanded(true);
        QTreeWidgetItem* alpha = ChildNamed(tree.DesktopItem(), QStringLiteral("alpha"));
        alpha->setExpanded(true);
        tree.DrivesItem()->setExpanded(true);
        // Two images for every item that is not a placeholder.
        int items = 0;
        QTreeWidgetItemIterator it(&tree);
        for (; *it != nullptr; ++it)
            items += (*it)->text(0).isEmpty() || (*it)->parent() == nullptr ? 0 : 1;
        EXPECT_EQ(tree.ImageCount(), 4 + 2 * items);
        alpha->setExpanded(false);
        if (cycle % 2 == 0)
            tree.DesktopItem()->setExpanded(false);
        tree.DrivesItem()->setExpanded(false);
    }
    tree.DesktopItem()->setExpanded(false);
    EXPECT_EQ(tree.ImageCount(), 4);
    // The items left still point at their own images.
    tree.DesktopItem()->setExpanded(true);
    for (int i = 0; i < tree.DesktopItem()->childCount(); ++i) {
        const auto [image, selected] = tree.ImagesOf(tree.DesktopItem()->child(i));
        EXPECT_EQ(image, 4 + 2 * i);
        EXPECT_EQ(selected, 5 + 2 * i);
    }
}
