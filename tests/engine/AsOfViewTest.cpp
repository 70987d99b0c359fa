#include <dirent.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/AsOfView.h"
#include "support/AsOfListing.h"
#include "support/CTempDir.h"
#include "support/VersionedBackups.h"

namespace {

// Every folder below root, by its path below root ("" for root itself).
void AddFolders(const std::string& root, const std::string& below, std::set<std::string>* folders)
{
    folders->insert(below);
    DIR* folder = ::opendir((below.empty() ? root : root + "/" + below).c_str());
    if (folder == nullptr)
        return;
    std::vector<std::string> inside;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_type == DT_DIR && std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            inside.push_back(below.empty() ? entry->d_name : below + "/" + entry->d_name);
    }
    ::closedir(folder);
    for (const std::string& path : inside)
        AddFolders(root, path, folders);
}

} // namespace

// Every folder that any backup had, listed as of each backup, holds what the tree held then: the entries
// edited, removed, added, renamed away, a file become a folder and a folder become a file all read from
// where they lie now, in the copy or among the versions, and nothing is copied to read them.
TEST(AsOfViewTest, EveryFolderAsOfEachBackupListsWhatTheTreeHeldThen)
{
    const CTempDir dir;
    const CChangingHistory history = BackUpAChangingTree(dir);
    ASSERT_FALSE(HasFailure());
    std::set<std::string> folders;
    for (const std::string& snapshot : history.snapshots)
        AddFolders(snapshot, "", &folders);
    const std::string versionsBefore = ListFolder(dir.Path("dest/.zephyrcask/copy/versions"));
    for (std::size_t i = 0; i < history.stamps.size(); ++i) {
        SCOPED_TRACE("as of backup " + std::to_string(i + 1));
        const CAsOfView view(history.strCopy, history.stamps[i]);
        ASSERT_EQ(view.Error(), 0);
        const std::optional<CAsOfEntry> root = view.EntryAt("");
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->kind, CAsOfEntry::EKind::Folder);
        EXPECT_EQ(WholeViewListing(view), WholeFolderListing(history.snapshots[i]));
        for (const std::string& folder : folders) {
            SCOPED_TRACE("folder \"" + folder + "\"");
            EXPECT_EQ(ViewListing(view, folder), FolderListing(history.snapshots[i] + "/" + folder));
        }
    }
    EXPECT_EQ(ListFolder(dir.Path("dest/.zephyrcask/copy/versions")), versionsBefore) << "nothing made";
}
