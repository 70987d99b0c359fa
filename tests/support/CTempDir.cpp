/*
 * Gives each test a folder of its own, made by mkdtemp under TMPDIR or /tmp, builds files and
 * folders in it by relative path, and removes the whole tree through RemoveTreeAt when the object
 * goes. The free functions beside it read back what a test made: a file's bytes, whether a name
 * exists, a folder's sorted names and du's byte count.
 */
#include "support/CTempDir.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "engine/RemoveTree.h"
#include "platform/CSystemCalls.h"
#include "support/RunProgram.h"

CTempDir::CTempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the pattern never starts at the root; mkdtemp replaces
    // the six X's in place.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zephyrcask-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    // The trailing '/' lets Path(relative) join by plain concatenation; the destructor strips it
    // again.
    m_strPath = pattern + "/";
}

CTempDir::~CTempDir()
{
    // Through descriptors, which opens up the read-only folders tests leave behind and reaches trees deeper
    // than a path can name, each level once: a removal by paths goes down from the top again for every one.
    RemoveTreeAt(SystemCalls(), AT_FDCWD, m_strPath.substr(0, m_strPath.size() - 1));
}

std::string CTempDir::CreateFile(const std::string& relative, const std::string& data, std::time_t mtime) const
{
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // utime runs, and no later write can move the mtime set below.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    if (mtime != 0) {
        const utimbuf times{mtime, mtime};
        ::utime(path.c_str(), &times);
    }
    return path;
}

std::string CTempDir::CreateDir(const std::string& relative) const
{
    const std::string path = Path(relative);
    std::filesystem::create_directories(path);
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path)
{
    struct stat st = {};
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names)
        listing += (listing.empty() ? "" : " ") + name;
    return listing;
}

std::string DiskUse(const std::string& path)
{
    const std::string out = RunProgram("/usr/bin/du", {"-s", "-B1", path}).strOut;
    // du -s prints the size, a tab and the path: "8192\t/tmp/x\n" gives "8192".
    return out.substr(0, out.find('\t'));
}
