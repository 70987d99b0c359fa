#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/AsOfView.h"
#include "support/CTempDir.h"
#include "support/VersionedBackups.h"

namespace {

std::string KindText(mode_t mode)
{
    if (S_ISREG(mode))
        return "file";
    if (S_ISDIR(mode))
        return "folder";
    return S_ISLNK(mode) ? "link" : "other";
}

std::string KindText(CAsOfEntry::EKind kind)
{
    static const char* const names[] = {"file", "folder", "link", "other"};
    return names[static_cast<int>(kind)];
}

// One line for an entry: what a person sees of it. A folder's size is the file system's, not the entry's.
std::string LineOf(const std::string& name, const std::string& kind, std::uint64_t size, const timespec& mtime)
{
    return name + " " + kind + " " + (kind == "folder" ? std::string("-") : std::to_string(size)) + " " +
           std::to_string(mtime.tv_sec) + "." + std::to_string(mtime.tv_nsec) + "\n";
}

// The folder at path as the snapshot holds it, one line per entry in name order; nothing when it is no folder.
std::string SnapshotListing(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) {
        struct stat st = {};
        ::lstat((path + "/" + name).c_str(), &st);
        listing += LineOf(name, KindText(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtim);
    }
    return listing;
}

std::string ViewListing(const CAsOfView& view, const std::string& below)
{
    std::vector<CAsOfEntry> entries;
    EXPECT_EQ(view.List(below, &entries), 0);
    std::string listing;
    for (const CAsOfEntry& entry : entries)
        listing += LineOf(entry.strName, KindText(entry.kind), entry.nSize, entry.mtime);
    return listing;
}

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
        for (const std::string& folder : folders) {
            SCOPED_TRACE("folder \"" + folder + "\"");
            EXPECT_EQ(ViewListing(view, folder), SnapshotListing(history.snapshots[i] + "/" + folder));
        }
    }
    EXPECT_EQ(ListFolder(dir.Path("dest/.zephyrcask/copy/versions")), versionsBefore) << "nothing made";
}
