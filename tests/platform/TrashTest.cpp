#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Trash.h"
#include "support/CFixedClock.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/RunProgram.h"
#include "support/TreeListing.h"

namespace {

const std::string kUid = std::to_string(::getuid());

std::string InfoOf(const CTrashed& trashed)
{
    return ReadWholeFile(trashed.strTrashFolder + "/info/" + trashed.strName + ".trashinfo");
}

bool Exists(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What in a trash is not as a file manager expects it: an info file without its entry, an entry without
// its info file, anything else in info/. Empty when the trash is whole.
std::string TrashProblems(const std::string& trash)
{
    const std::string suffix = ".trashinfo";
    std::string problems;
    for (const std::string& name : NamesIn(trash + "/info")) {
        if (name.size() <= suffix.size() || !name.ends_with(suffix))
            problems += " not an info file: " + name + ";";
        else if (!Exists(trash + "/files/" + name.substr(0, name.size() - suffix.size())))
            problems += " no entry for " + name + ";";
    }
    for (const std::string& name : NamesIn(trash + "/files")) {
        if (!Exists(trash + "/info/" + name + suffix))
            problems += " no info file for " + name + ";";
    }
    return problems;
}

void MakeLink(const std::string& target, const std::string& path)
{
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

// The disk use of a tree as du counts it (each hard-linked file once): the size a file manager expects.
std::string DiskUse(const std::string& path)
{
    const std::string out = RunProgram("/usr/bin/du", {"-s", "-B1", path}).strOut;
    return out.substr(0, out.find('\t'));
}

} // namespace

// An entry of the home's volume goes to the home trash as one entry with its info file, a folder's disk
// use into the cache, a name taken twice gets another, and moving it back gives the bytes that were there.
TEST(Trash, EntriesGoToTheHomeTrashWithWhatAFileManagerNeedsToPutThemBack)
{
    CTempDir home;
    const std::string trash = home.Path("data/Trash");
    const CFixedClock clock({2026, 12, 12, 9, 5, 3});
    const struct
    {
        const char* name;
        std::string path;
        std::string expectedName;
    } cases[] = {
        {"a file", home.CreateFile("docs/report 1.txt", "report"), "report 1.txt"},
        {"a folder, as one entry", home.CreateDir("docs/Letters"), "Letters"},
        {"a file of a name already in the trash", home.CreateFile("other/report 1.txt", "other report"),
         "report 1.txt.2"},
    };
    home.CreateFile("docs/Letters/a", "a");
    home.CreateFile("docs/Letters/sub/b", std::string(9000, 'b'));
    const std::string lettersBefore = ListTree(home.Path("docs/Letters"));
    const std::string lettersDiskUse = DiskUse(home.Path("docs/Letters"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTrashed trashed = MoveToTrash(c.path, trash, clock);
        ASSERT_EQ(trashed.nError, 0);
        EXPECT_EQ(trashed.strTrashFolder, trash);
        EXPECT_EQ(trashed.strName, c.expectedName);
        EXPECT_FALSE(FileExists(c.path));
        std::string escaped = c.path;
        for (std::size_t at = escaped.find(' '); at != std::string::npos; at = escaped.find(' '))
            escaped.replace(at, 1, "%20");
        EXPECT_EQ(InfoOf(trashed), "[Trash Info]\nPath=" + escaped + "\nDeletionDate=2026-12-12T09:05:03\n");
    }
    EXPECT_EQ(ListFolder(trash + "/files"), "Letters report 1.txt report 1.txt.2");
    EXPECT_EQ(ListFolder(trash + "/info"), "Letters.trashinfo report 1.txt.2.trashinfo report 1.txt.trashinfo");
    struct stat info = {};
    ASSERT_EQ(::stat((trash + "/info/Letters.trashinfo").c_str(), &info), 0);
    EXPECT_EQ(ReadWholeFile(trash + "/directorysizes"),
              lettersDiskUse + " " + std::to_string(info.st_mtim.tv_sec) + " Letters\n");

    // Put back as a file manager does, by renaming: the bytes are those that were there.
    ASSERT_EQ(::rename((trash + "/files/Letters").c_str(), home.Path("docs/Letters").c_str()), 0);
    EXPECT_EQ(ListTree(home.Path("docs/Letters")), lettersBefore);
    ASSERT_EQ(::rename((trash + "/files/report 1.txt").c_str(), home.Path("docs/report 1.txt").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(home.Path("docs/report 1.txt")), "report");
}
// On another volume the entry goes to that volume's own trash at its top, named relative to the top.
TEST(Trash, AnEntryOfAnotherVolumeGoesToThatVolumesTrash)
{
    CTempDir home;
    const std::string volume = home.CreateDir("usb");
    CSmallTmpfs tmpfs(volume, 1024);
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.WhyNot();
    const std::string file = home.CreateFile("usb/Photos/p.jpg", "jpeg");
    const CTrashed trashed = MoveToTrash(file, home.Path("data/Trash"), CFixedClock({2026, 1, 2, 3, 4, 5}));
    ASSERT_EQ(trashed.nError, 0);
    EXPECT_EQ(trashed.strTrashFolder, volume + "/.Trash-" + kUid);
    EXPECT_EQ(ReadWholeFile(trashed.strTrashFolder + "/files/p.jpg"), "jpeg");
    EXPECT_EQ(InfoOf(trashed), "[Trash Info]\nPath=Photos/p.jpg\nDeletionDate=2026-01-02T03:04:05\n");
    EXPECT_FALSE(FileExists(home.Path("data/Trash"))) << "the home trash is not used for another volume";
}
// The size cache holds what a trashed folder takes on disk, each hard-linked file once, as du counts it,
// however deep the folder, with only a few descriptors to count it with.
TEST(Trash, TheSizeCacheHoldsTheDiskUseOfAFolderOfAnyDepth)
{
    CTempDir home;
    // rm, unlike the temporary folder's own clean-up, removes a tree deeper than a path can name.
    const std::shared_ptr<void> removeDeep(nullptr, [&home](void*) { RunProgram("/bin/rm", {"-rf", home.Path()}); });
    const std::string trash = home.Path("data/Trash");
    home.CreateFile("Deep/empty", "");
    home.CreateFile("Deep/small", "s");
    home.CreateFile("Deep/large", std::string(70000, 'l'));
    ASSERT_EQ(::link(home.Path("Deep/large").c_str(), home.Path("Deep/large, again").c_str()), 0);
    MakeLink("large", home.Path("Deep/link"));
    // Deeper than a path can name: made one folder inside the other through descriptors.
    int folder = ::open(home.Path("Deep").c_str(), O_RDONLY | O_DIRECTORY);
    for (int depth = 0; depth < 2500 && folder >= 0; ++depth) {
        ::mkdirat(folder, "d", 0755);
        const int inner = ::openat(folder, "d", O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = inner;
    }
    ASSERT_GE(folder, 0);
    const int bottom = ::openat(folder, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(bottom, std::string(5000, 'b').data(), 5000), 5000);
    ::close(bottom);
    ::close(folder);
    const std::string diskUse = DiskUse(home.Path("Deep"));
    ASSERT_FALSE(diskUse.empty());
    const int trashed = RunWithFewDescriptors(
        64, [&] { return MoveToTrash(home.Path("Deep"), trash, CFixedClock()).nError == 0 ? 0 : 1; });
    ASSERT_EQ(trashed, 0);
    const std::string sizes = ReadWholeFile(trash + "/directorysizes");
    EXPECT_EQ(sizes.substr(0, sizes.find(' ')), diskUse) << sizes;
    EXPECT_EQ(DiskUse(trash + "/files/Deep"), diskUse);
}
// A name too long to take ".trashinfo" is shortened in the trash, between characters, keeping its start
// and its extension; the info file keeps the whole name; two names alike at their start stay apart.
TEST(Trash, ALongNameIsShortenedInTheTrashAndKeptWholeInItsInfoFile)
{
    CTempDir home;
    const std::string trash = home.Path("data/Trash");
    std::string wide = "x";
    std::string wideEscaped = "x";
    for (int i = 0; i < 127; ++i) {
        wide += "\xc3\xa9"; // é: two bytes, never to be cut in half
        wideEscaped += "%C3%A9";
    }
    const struct
    {
        std::string name;
        std::string escaped;
        std::string extension;
    } cases[] = {
        {std::string(245, 'n'), std::string(245, 'n'), ""},
        {std::string(250, 'n') + ".jpeg", std::string(250, 'n') + ".jpeg", ".jpeg"},
        {std::string(250, 'n') + ".jpeg", std::string(250, 'n') + ".jpeg", ".jpeg"}, // the same name again
        {std::string(254, 'n') + ".", std::string(254, 'n') + ".", ""},
        {wide, wideEscaped, ""},
    };
    std::vector<std::string> taken;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        const std::string path = home.CreateFile("docs/" + c.name, c.escaped);
        const CTrashed trashed = MoveToTrash(path, trash, CFixedClock());
        ASSERT_EQ(trashed.nError, 0) << std::strerror(trashed.nError);
        EXPECT_LE(trashed.strName.size() + std::strlen(".trashinfo"), 255u);
        EXPECT_EQ(trashed.strName.substr(0, 200), c.name.substr(0, 200));
        if (!c.extension.empty()) {
            EXPECT_NE(trashed.strName.find(c.extension), std::string::npos);
        }
        if (c.name == wide) {
            const std::string tail = trashed.strName.substr(1);
            EXPECT_TRUE(tail.size() % 2 == 0 && std::string(wide.substr(1, tail.size())) == tail)
                << "a character was cut in half: " << trashed.strName;
        }
        EXPECT_EQ(ReadWholeFile(trash + "/files/" + trashed.strName), c.escaped);
        EXPECT_NE(InfoOf(trashed).find("\nPath=" + home.Path("docs/") + c.escaped + "\n"), std::string::npos);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), trashed.strName), 0);
        taken.push_back(trashed.strName);
    }
    EXPECT_EQ(TrashProblems(trash), "");
}
