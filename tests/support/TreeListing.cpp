/*
 * Writes one line for the root and then one for every entry below it, recursively and in byte
 * order of names within each folder, giving mode, modification time and, for files, size and a
 * checksum of the content, or for links the target. Entries are read with lstat, so links are
 * described and never followed.
 */
#include "support/TreeListing.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/CTempDir.h"

namespace {

std::string Checksum(const std::string& bytes)
{
    // A 64-bit hash that takes in one byte at a time, xor then multiply and wrapping on overflow,
    // so equal content always gives equal text.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return std::to_string(hash);
}

void ListInto(const std::string& root, const std::string& relative, std::string* listing)
{
    std::vector<std::string> names;
    if (DIR* folder = ::opendir((root + relative).c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // relative starts empty at the root, so paths read "/a", then "/a/b".
        const std::string path = relative + "/" + name;
        struct stat st = {};
        ::lstat((root + path).c_str(), &st);
        std::string line = path + " mode=" + std::to_string(st.st_mode) +
                           " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            line += " size=" + std::to_string(st.st_size) + " sum=" + Checksum(ReadWholeFile(root + path));
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink((root + path).c_str(), target, sizeof target);
            // A failed readlink returns -1, which is clamped to 0 so the target prints empty.
            line += " -> " + std::string(target, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        }
        *listing += line + "\n";
        // The recursion comes after the folder's own line, so its entries follow it in the
        // listing.
        if (S_ISDIR(st.st_mode))
            ListInto(root, path, listing);
    }
}

} // namespace

std::string ListTree(const std::string& root)
{
    struct stat st = {};
    ::lstat(root.c_str(), &st);
    std::string listing = ". mode=" + std::to_string(st.st_mode) + " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." +
                          std::to_string(st.st_mtim.tv_nsec) + "\n";
    ListInto(root, "", &listing);
    return listing;
}
