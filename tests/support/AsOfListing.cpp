/*
 * Builds text listings of a folder on disk and of a CAsOfView, so that a test can compare the two
 * as plain strings. Disk entries come from readdir, sorted by name, with lstat for each entry's
 * details. View entries come from CAsOfView::List in the order it returns them. Both kinds of
 * entry pass through LineOf, so kind words and formatting match. The whole-tree variants recurse
 * depth first, writing each folder's contents right after the folder's own line, with paths
 * relative to the top.
 */
#include "support/AsOfListing.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "engine/AsOfView.h"

namespace {

// Maps lstat's mode to the same four words the view's kinds use; a device, fifo or socket counts
// as "other".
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
    // Indexes by the enum's value, so EKind's values are assumed to be 0 to 3, in the order file,
    // folder, link, other.
    return names[static_cast<int>(kind)];
}

std::string LineOf(const std::string& name, const std::string& kind, std::uint64_t size, const timespec& mtime)
{
    // Nanoseconds are not zero-padded, so a 12-byte file b.txt at second 100, nanosecond 5 gives
    // "b.txt file 12 100.5"; both sides format alike, so comparison still holds.
    return name + " " + kind + " " + (kind == "folder" ? std::string("-") : std::to_string(size)) + " " +
           std::to_string(mtime.tv_sec) + "." + std::to_string(mtime.tv_nsec) + "\n";
}

std::vector<std::string> NamesIn(const std::string& path)
{
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list, with no error reported.
    if (DIR* folder = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        }
        ::closedir(folder);
    }
    // Sorting by byte order makes the listing independent of readdir's order.
    std::sort(names.begin(), names.end());
    return names;
}

void AddWholeFolder(const std::string& root, const std::string& below, std::string* listing)
{
    for (const std::string& name : NamesIn(below.empty() ? root : root + "/" + below)) {
        const std::string path = below.empty() ? name : below + "/" + name;
        // Zeroed so that a failed lstat gives mode 0 (kind "other"), size 0 and time "0.0" rather
        // than garbage.
        struct stat st = {};
        ::lstat((root + "/" + path).c_str(), &st);
        *listing += LineOf(path, KindText(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtim);
        // lstat does not follow links, so a link to a folder is listed as a link and not descended
        // into.
        if (S_ISDIR(st.st_mode))
            AddWholeFolder(root, path, listing);
    }
}

void AddWholeView(const CAsOfView& view, const std::string& below, std::string* listing)
{
    std::vector<CAsOfEntry> entries;
    // A failed List is a non-fatal test failure naming the path; the listing goes on with whatever
    // entries came back.
    EXPECT_EQ(view.List(below, &entries), 0) << below;
    for (const CAsOfEntry& entry : entries) {
        const std::string path = below.empty() ? entry.strName : below + "/" + entry.strName;
        *listing += LineOf(path, KindText(entry.kind), entry.nSize, entry.mtime);
        if (entry.kind == CAsOfEntry::EKind::Folder)
            AddWholeView(view, path, listing);
    }
}

} // namespace

// Only the top level, with bare names and no path prefix.
std::string FolderListing(const std::string& path)
{
    std::string listing;
    for (const std::string& name : NamesIn(path)) {
        struct stat st = {};
        ::lstat((path + "/" + name).c_str(), &st);
        listing += LineOf(name, KindText(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtim);
    }
    return listing;
}

std::string ViewListing(const CAsOfView& view, const std::string& below)
{
    std::vector<CAsOfEntry> entries;
    EXPECT_EQ(view.List(below, &entries), 0) << below;
    std::string listing;
    for (const CAsOfEntry& entry : entries)
        listing += LineOf(entry.strName, KindText(entry.kind), entry.nSize, entry.mtime);
    return listing;
}

std::string WholeFolderListing(const std::string& root)
{
    std::string listing;
    // An empty below stands for the root itself.
    AddWholeFolder(root, "", &listing);
    return listing;
}

std::string WholeViewListing(const CAsOfView& view)
{
    std::string listing;
    AddWholeView(view, "", &listing);
    return listing;
}
