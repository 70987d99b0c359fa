#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/CRunRecord.h"
#include "platform/Folders.h"
#include "platform/Trash.h"
#include "support/CFaultyCalls.h"
#include "support/CFixedClock.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TreeListing.h"

namespace {

const std::string kUid = std::to_string(::getuid());

// A fresh folder for one test, holding the data folder (where the home trash is) and the state folder
// (where sessions are recorded) that the test's trash sessions use.
class CTestHome : public CTempDir
{
public:
    CTestHome() : m_data("XDG_DATA_HOME", Path("data")), m_state("XDG_STATE_HOME", Path("state")) {}

    std::string Trash() const { return Path("data/Trash"); }

private:
    CScopedEnv m_data;
    CScopedEnv m_state;
};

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

// A mount over a folder for the life of the object: a tmpfs (another volume) or a bind mount.
class CScopedMount
{
public:
    CScopedMount(const std::string& source, const std::string& folder, const char* type, unsigned long flags)
        : m_strFolder(folder)
    {
        if (::mount(source.c_str(), folder.c_str(), type, flags, nullptr) == 0)
            m_bMounted = true;
        else
            m_strWhyNot = "cannot mount over " + folder + ": " + std::strerror(errno);
    }
    ~CScopedMount()
    {
        if (m_bMounted)
            ::umount2(m_strFolder.c_str(), MNT_DETACH);
    }
    CScopedMount(const CScopedMount&) = delete;
    CScopedMount& operator=(const CScopedMount&) = delete;

    bool IsMounted() const { return m_bMounted; }
    const std::string& WhyNot() const { return m_strWhyNot; }

private:
    std::string m_strFolder;
    bool m_bMounted = false;
    std::string m_strWhyNot;
};

// What is at path, to tell whether it changed: a file's bytes or a folder's whole tree.
std::string Snapshot(const std::string& path)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    return S_ISDIR(st.st_mode) ? "folder\n" + ListTree(path) : "file " + ReadWholeFile(path);
}

void MakeLink(const std::string& target, const std::string& path)
{
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

} // namespace

// An entry of the home's volume goes to the home trash as one entry with its info file, a folder's disk
// use into the cache, a name taken twice gets another, and moving it back gives the bytes that were there.
TEST(Trash, EntriesGoToTheHomeTrashWithWhatAFileManagerNeedsToPutThemBack)
{
    CTestHome home;
    const std::string trash = home.Trash();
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
    CTestHome home;
    const std::string volume = home.CreateDir("usb");
    CSmallTmpfs tmpfs(volume, 1024);
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.WhyNot();
    const std::string file = home.CreateFile("usb/Photos/p.jpg", "jpeg");
    const CTrashed trashed = MoveToTrash(file, home.Trash(), CFixedClock({2026, 1, 2, 3, 4, 5}));
    ASSERT_EQ(trashed.nError, 0);
    EXPECT_EQ(trashed.strTrashFolder, volume + "/.Trash-" + kUid);
    EXPECT_EQ(ReadWholeFile(trashed.strTrashFolder + "/files/p.jpg"), "jpeg");
    EXPECT_EQ(InfoOf(trashed), "[Trash Info]\nPath=Photos/p.jpg\nDeletionDate=2026-01-02T03:04:05\n");
    EXPECT_FALSE(FileExists(home.Trash())) << "the home trash is not used for another volume";
}

// Each row is a way trashing went wrong: where the entry must go (or that it must stay, when its volume
// can have no trash), and what must be left as it was.
TEST(Trash, EachEntryGoesToTheTrashOfItsOwnMountAndNothingElseIsTouched)
{
    struct CCase
    {
        std::string strEntry;         // what is trashed, with "content" in it
        std::string strItem;          // the folder a run prepares the trash for (the item's root)
        std::string strExpectedTrash; // empty: no trash can be had, the entry stays
        std::string strUntouched;     // stays as it was
        std::string strAbsent;        // is never made
        std::string strWhyNot;        // the case could not be set up
    };
    std::vector<std::unique_ptr<CScopedMount>> mounts;
    const auto mount = [&mounts](CCase* c, const std::string& source, const std::string& folder, const char* type,
                                 unsigned long flags) {
        mounts.push_back(std::make_unique<CScopedMount>(source, folder, type, flags));
        if (!mounts.back()->IsMounted())
            c->strWhyNot = mounts.back()->WhyNot();
    };
    // A volume of its own (tmpfs) at home/usb with the entry usb/f.
    const auto volume = [&mount](const CTestHome& home, CCase* c) {
        mount(c, "zephyrcask-test", home.CreateDir("usb"), "tmpfs", 0);
        c->strEntry = home.CreateFile("usb/f", "content");
        c->strItem = home.Path("usb");
        c->strExpectedTrash = home.Path("usb/.Trash-" + kUid);
        c->strUntouched = home.CreateDir("victim");
    };
    const auto homeEntry = [](const CTestHome& home, CCase* c, const std::string& name) {
        c->strEntry = home.CreateFile("docs/" + name, "content");
        c->strItem = home.Path("docs");
        c->strExpectedTrash = home.Trash();
    };
    const struct
    {
        const char* fault;
        std::function<void(const CTestHome&, CCase*)> setUp;
    } rows[] = {
        {"an item that is a whole mounted volume gets the trash of the folder above its mount point",
         [&](const CTestHome& home, CCase* c) {
             mount(c, "zephyrcask-test", home.CreateDir("mnt/usb"), "tmpfs", 0);
             c->strEntry = home.CreateFile("mnt/usb/f", "content");
             c->strItem = home.Path("mnt/usb");
             c->strExpectedTrash = home.Path("mnt/usb/.Trash-" + kUid);
             c->strAbsent = home.Path("mnt/.Trash-" + kUid);
         }},
        {"originals reached through a bind mount get the home trash, which they cannot be renamed into",
         [&](const CTestHome& home, CCase* c) {
             home.CreateFile("real/f", "content");
             mount(c, home.Path("real"), home.CreateDir("bound"), nullptr, MS_BIND);
             c->strEntry = home.Path("bound/f");
             c->strItem = home.Path("bound");
             c->strExpectedTrash = home.Path("bound/.Trash-" + kUid);
             c->strAbsent = home.Trash();
         }},
        {"a name of 246 bytes", [&](const CTestHome& home, CCase* c) { homeEntry(home, c, std::string(246, 'n')); }},
        {"an entry already in files/ without its info file is overwritten",
         [&](const CTestHome& home, CCase* c) {
             homeEntry(home, c, "report.txt");
             c->strUntouched = home.CreateFile("data/Trash/files/report.txt", "trashed earlier");
         }},
        {"a planted .Trash-UID link is followed",
         [&](const CTestHome& home, CCase* c) {
             volume(home, c);
             MakeLink(c->strUntouched, home.Path("usb/.Trash-" + kUid));
             c->strExpectedTrash.clear();
         }},
        {"a planted .Trash/UID link is followed",
         [&](const CTestHome& home, CCase* c) {
             volume(home, c);
             ::mkdir(home.Path("usb/.Trash").c_str(), 01777);
             ::chmod(home.Path("usb/.Trash").c_str(), 01777);
             MakeLink(c->strUntouched, home.Path("usb/.Trash/" + kUid));
         }},
        {"a link planted at files/ is followed",
         [&](const CTestHome& home, CCase* c) {
             homeEntry(home, c, "f");
             c->strUntouched = home.CreateDir("victim");
             home.CreateDir("data/Trash/info");
             MakeLink(c->strUntouched, home.Path("data/Trash/files"));
             c->strExpectedTrash.clear();
         }},
        {"a link planted at info/ is followed",
         [&](const CTestHome& home, CCase* c) {
             homeEntry(home, c, "f");
             c->strUntouched = home.CreateDir("victim");
             home.CreateDir("data/Trash/files");
             MakeLink(c->strUntouched, home.Path("data/Trash/info"));
             c->strExpectedTrash.clear();
         }},
    };
    std::string skipped;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        CTestHome home;
        CCase c;
        row.setUp(home, &c);
        if (!c.strWhyNot.empty()) {
            skipped += std::string("\n") + row.fault + ": " + c.strWhyNot;
            mounts.clear();
            continue;
        }
        const std::string untouched = Snapshot(c.strUntouched);
        EXPECT_EQ(MakeTrashFor(c.strItem, home.Trash()), c.strExpectedTrash.empty() ? EXDEV : 0);
        const CTrashed trashed = MoveToTrash(c.strEntry, home.Trash(), CFixedClock());
        if (c.strExpectedTrash.empty()) {
            EXPECT_EQ(trashed.nError, EXDEV);
            EXPECT_EQ(ReadWholeFile(c.strEntry), "content");
        } else {
            EXPECT_EQ(trashed.nError, 0) << std::strerror(trashed.nError);
            EXPECT_EQ(trashed.strTrashFolder, c.strExpectedTrash);
            EXPECT_EQ(ReadWholeFile(c.strExpectedTrash + "/files/" + trashed.strName), "content");
            EXPECT_FALSE(FileExists(c.strEntry));
        }
        if (!c.strUntouched.empty()) {
            EXPECT_EQ(Snapshot(c.strUntouched), untouched);
        }
        if (!c.strAbsent.empty()) {
            EXPECT_FALSE(FileExists(c.strAbsent));
        }
        mounts.clear();
    }
    if (!skipped.empty())
        GTEST_SKIP() << "cases that need mounts (root) were left out:" << skipped;
}

// The size cache holds what a trashed folder takes on disk, each hard-linked file once, as du counts it,
// however deep the folder, with only a few descriptors to count it with.
TEST(Trash, TheSizeCacheHoldsTheDiskUseOfAFolderOfAnyDepth)
{
    CTestHome home;
    const std::string trash = home.Trash();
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
    CTestHome home;
    const std::string trash = home.Trash();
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

// Whatever changing call a kill stops a session at, each entry is in its place or in files/ with its
// info file; and the next session to use that trash leaves every info file with its entry, nothing else.
TEST(Trash, AKillAtAnyStepLeavesEachEntryInPlaceOrInTheTrashWithItsInfoFile)
{
    const auto makeFixture = [](const CTestHome& home) {
        home.CreateFile("docs/report.txt", "report");
        home.CreateFile("docs/Letters/a", "a");
        home.CreateFile("docs/Letters/sub/b", "b");
    };
    // A session in a child process that trashes the file and the folder and ends its batch: stopped dead
    // at its crashAt-th changing call, or (crashAt 0) let run, exiting with how many calls it made.
    const auto runSession = [](const CTestHome& home, long crashAt) {
        const pid_t child = ::fork();
        if (child == 0) {
            CFaultyCalls calls;
            if (crashAt == 0)
                calls.StartCounting();
            else
                calls.CrashAt(crashAt);
            {
                const CFixedClock clock;
                CTrashBin bin(home.Trash(), clock, calls);
                const CFd docs(OpenFolder(home.Path("docs")));
                bin.PrepareFor(home.Path("docs"));
                bin.MoveAt(docs.Get(), "report.txt", home.Path("docs/report.txt"));
                bin.MoveAt(docs.Get(), "Letters", home.Path("docs/Letters"));
                bin.Flush();
            }
            ::_exit(static_cast<int>(std::min(calls.Counted(), 255L)));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    };

    long calls = 0;
    {
        CTestHome home;
        makeFixture(home);
        const int status = runSession(home, 0);
        ASSERT_TRUE(WIFEXITED(status));
        calls = WEXITSTATUS(status);
        EXPECT_EQ(NamesIn(home.Path("data/Trash/files")), (std::vector<std::string>{"Letters", "report.txt"}));
        EXPECT_EQ(TrashProblems(home.Trash()), "");
    }
    ASSERT_GE(calls, 10) << "each entry takes several steps";
    for (long crashAt = 1; crashAt <= calls; ++crashAt) {
        SCOPED_TRACE("killed at changing call " + std::to_string(crashAt) + " of " + std::to_string(calls));
        CTestHome home;
        makeFixture(home);
        const std::string trash = home.Trash();
        const std::pair<std::string, std::string> entries[] = {{"report.txt", Snapshot(home.Path("docs/report.txt"))},
                                                               {"Letters", Snapshot(home.Path("docs/Letters"))}};
        const int status = runSession(home, crashAt);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        for (const auto& [name, before] : entries) {
            const std::string original = home.Path("docs/" + name);
            if (Snapshot(original) == before)
                continue;
            const std::vector<std::string> inTrash = NamesIn(trash + "/files");
            EXPECT_TRUE(std::any_of(
                inTrash.begin(), inTrash.end(),
                [&](const std::string& x) {
                    return Snapshot(trash + "/files/" + x) == before &&
                           ReadWholeFile(trash + "/info/" + x + ".trashinfo").find("\nPath=" + original + "\n") !=
                               std::string::npos;
                }))
                << name << " is neither in its place nor in the trash with its info file";
        }
        for (const std::string& name : NamesIn(trash + "/files"))
            EXPECT_TRUE(Exists(trash + "/info/" + name + ".trashinfo")) << "an entry without its info file: " << name;

        {
            const CFixedClock clock;
            CTrashBin next(trash, clock);
            ASSERT_EQ(next.PrepareFor(home.Path("docs")), 0);
        }
        EXPECT_EQ(TrashProblems(trash), "");
    }
}

// A session's first use of a trash removes the half-done work of sessions that have ended, and nothing
// of a session still under way nor anything that is not of ours.
TEST(Trash, ANewSessionRemovesOnlyWhatEndedSessionsLeftHalfDone)
{
    CTestHome home;
    const std::string dead = "0123456789abcdef"; // recorded, its lock gone with it
    home.CreateFile("state/zephyrcask/runs/" + dead, "pid 1\n");
    const CRunRecord live;
    const std::string info = home.Path("data/Trash/info/");
    const std::string files = home.Path("data/Trash/files/");
    // A session's info text under its temporary name, and that name's claim in info/.
    const auto claim = [&](const std::string& temp, const std::string& name) {
        home.CreateFile("data/Trash/info/" + temp, "[Trash Info]\nPath=/somewhere\nDeletionDate=2026-01-01T00:00:00\n");
        if (!name.empty()) {
            ASSERT_EQ(::link((info + temp).c_str(), (info + name + ".trashinfo").c_str()), 0);
        }
    };
    const std::string ours = ".zc-trash-" + dead + "-";
    const struct
    {
        const char* what;
        std::function<void()> leave;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    } rows[] = {
        {"the info text of a killed session, not yet claimed", [&] { claim(ours + "1", ""); }, {info + ours + "1"}, {}},
        {"a killed session's claim whose entry never came",
         [&] { claim(ours + "2", "never"); },
         {info + ours + "2", info + "never.trashinfo"},
         {}},
        {"a killed session's claim whose entry came",
         [&] {
             claim(ours + "3", "came");
             home.CreateFile("data/Trash/files/came", "came");
         },
         {info + ours + "3"},
         {info + "came.trashinfo", files + "came"}},
        {"the claim of a session still under way",
         [&] { claim(".zc-trash-" + live.Id() + "-1", "live"); },
         {},
         {info + ".zc-trash-" + live.Id() + "-1", info + "live.trashinfo"}},
        {"a name like ours that no session recorded",
         [&] { claim(".zc-trash-fedcba9876543210-1", "unknown"); },
         {},
         {info + ".zc-trash-fedcba9876543210-1", info + "unknown.trashinfo"}},
        {"someone's info file without its entry",
         [&] { home.CreateFile("data/Trash/info/alone.trashinfo", ""); },
         {},
         {info + "alone.trashinfo"}},
    };
    for (const auto& row : rows)
        row.leave();
    {
        const CFixedClock clock;
        CTrashBin bin(home.Trash(), clock);
        ASSERT_EQ(bin.PrepareFor(home.Path("docs")), 0);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const std::string& path : row.gone)
            EXPECT_FALSE(Exists(path)) << path;
        for (const std::string& path : row.kept)
            EXPECT_TRUE(Exists(path)) << path;
    }
}

// Copy threads trash entries of one name at once: each gets a name of its own, with its own info file,
// and what an earlier session left under those names (with or without an info file) stays.
TEST(Trash, EntriesOfOneNameFromSeveralThreadsEachGetAFreeNameAndNothingIsOverwritten)
{
    CTestHome home;
    const std::string trash = home.Trash();
    const std::vector<std::string> earlier = {"same", "same.2", "same.3", "same.4"};
    for (const std::string& name : earlier) {
        home.CreateFile("data/Trash/files/" + name, "earlier");
        if (name != "same.3") // someone's entry without its info file
            home.CreateFile("data/Trash/info/" + name + ".trashinfo", "[Trash Info]\nPath=/earlier\n");
    }
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i)
            home.CreateFile("docs/" + std::to_string(t) + "/" + std::to_string(i) + "/same",
                            std::to_string(t) + "-" + std::to_string(i));
    }
    {
        const CFixedClock clock;
        CTrashBin bin(trash, clock);
        std::vector<std::thread> threads;
        std::atomic<int> failed{0};
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const std::string folder = home.Path("docs/" + std::to_string(t) + "/" + std::to_string(i));
                    const CFd fd(OpenFolder(folder));
                    failed += bin.MoveAt(fd.Get(), "same", folder + "/same").nError != 0 ? 1 : 0;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failed, 0);
    }
    for (const std::string& name : earlier)
        EXPECT_EQ(ReadWholeFile(trash + "/files/" + name), "earlier") << name;
    std::set<std::string> originals;
    for (const std::string& name : NamesIn(trash + "/files")) {
        if (std::find(earlier.begin(), earlier.end(), name) != earlier.end())
            continue;
        // The info file names the original whose bytes the entry holds.
        const std::string content = ReadWholeFile(trash + "/files/" + name);
        const std::string expected = home.Path("docs/" + content.substr(0, content.find('-')) + "/" +
                                               content.substr(content.find('-') + 1) + "/same");
        EXPECT_NE(ReadWholeFile(trash + "/info/" + name + ".trashinfo").find("\nPath=" + expected + "\n"),
                  std::string::npos)
            << name;
        originals.insert(expected);
    }
    EXPECT_EQ(originals.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(TrashProblems(trash), " no info file for same.3;");
}

// Some file systems have no hard links (FAT, exFAT) and some FUSE ones cannot rename without replacing:
// entries still go to the trash with their info files, and nothing there is overwritten.
TEST(Trash, AFileSystemWithoutHardLinksOrWithoutRenamingWithoutReplacingStillGetsEachEntryWithItsInfo)
{
    const struct
    {
        const char* what;
        ESystemCall call;
        int error;
    } cases[] = {{"no hard links", ESystemCall::Link, EPERM},
                 {"no renaming without replacing", ESystemCall::Rename, EINVAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestHome home;
        const std::string trash = home.Trash();
        home.CreateFile("data/Trash/files/report.txt", "trashed earlier, its info file lost");
        home.CreateFile("data/Trash/files/other", "trashed earlier");
        home.CreateFile("data/Trash/info/other.trashinfo", "[Trash Info]\nPath=/other\n");
        CFaultyCalls calls;
        const int fault = calls.FailOne(c.call, c.error);
        const CFixedClock clock;
        for (const char* name : {"report.txt", "other", "report.txt"}) {
            const std::string path = home.CreateFile(std::string("docs/") + name, name);
            const CTrashed trashed = CTrashBin(trash, clock, calls).MoveAt(AT_FDCWD, path, path);
            ASSERT_EQ(trashed.nError, 0) << std::strerror(trashed.nError);
            EXPECT_EQ(ReadWholeFile(trash + "/files/" + trashed.strName), name);
            EXPECT_NE(InfoOf(trashed).find("\nPath=" + path + "\n"), std::string::npos);
        }
        EXPECT_EQ(calls.Failed(fault), 1);
        EXPECT_EQ(ReadWholeFile(trash + "/files/report.txt"), "trashed earlier, its info file lost");
        EXPECT_EQ(ReadWholeFile(trash + "/files/other"), "trashed earlier");
        EXPECT_EQ(TrashProblems(trash), " no info file for report.txt;");
    }
}

// On another volume, the administrator's shared .Trash is used only when it is a real sticky folder and
// the folder of ours in it is really ours; otherwise .Trash-UID. Either way the run can tell the trash
// (and the shared folder it is in) from the folders it walks.
TEST(Trash, OnAnotherVolumeTheSharedTrashIsUsedOnlyWhenItIsSafe)
{
    const struct
    {
        const char* what;
        std::function<void(const std::string& volume)> setUp;
        std::string expected; // below the volume
    } cases[] = {
        {"no shared trash", [](const std::string&) {}, ".Trash-" + kUid},
        {"a sticky shared trash",
         [](const std::string& volume) {
             ::mkdir((volume + "/.Trash").c_str(), 01777);
             ::chmod((volume + "/.Trash").c_str(), 01777);
         },
         ".Trash/" + kUid},
        {"a shared trash without the sticky bit",
         [](const std::string& volume) {
             ::mkdir((volume + "/.Trash").c_str(), 0777);
             ::chmod((volume + "/.Trash").c_str(), 0777);
         },
         ".Trash-" + kUid},
        {"a shared trash that is a link to a sticky folder",
         [](const std::string& volume) {
             ::mkdir((volume + "/sticky").c_str(), 01777);
             ::chmod((volume + "/sticky").c_str(), 01777);
             MakeLink("sticky", volume + "/.Trash");
         },
         ".Trash-" + kUid},
        {"a folder of our number in the shared trash that someone else owns",
         [](const std::string& volume) {
             ::mkdir((volume + "/.Trash").c_str(), 01777);
             ::chmod((volume + "/.Trash").c_str(), 01777);
             ::mkdir((volume + "/.Trash/" + kUid).c_str(), 0700);
             ASSERT_EQ(::chown((volume + "/.Trash/" + kUid).c_str(), ::getuid() + 1, ::getgid()), 0);
         },
         ".Trash-" + kUid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestHome home;
        const std::string volume = home.CreateDir("usb");
        CSmallTmpfs tmpfs(volume, 1024);
        if (!tmpfs.IsMounted())
            GTEST_SKIP() << tmpfs.WhyNot();
        c.setUp(volume);
        const std::string file = home.CreateFile("usb/Photos/p.jpg", "jpeg");
        const CFixedClock clock;
        CTrashBin bin(home.Trash(), clock);
        EXPECT_EQ(bin.TrashFolderFor(home.Path("usb/Photos")), volume + "/" + c.expected);
        const CTrashed trashed = bin.MoveAt(AT_FDCWD, file, file);
        ASSERT_EQ(trashed.nError, 0);
        EXPECT_EQ(trashed.strTrashFolder, volume + "/" + c.expected);
        EXPECT_EQ(ReadWholeFile(trashed.strTrashFolder + "/files/p.jpg"), "jpeg");
        const auto isTrash = [&bin](const std::string& path) {
            struct stat st = {};
            return ::lstat(path.c_str(), &st) == 0 && bin.IsTrashFolder(st);
        };
        EXPECT_TRUE(isTrash(trashed.strTrashFolder));
        EXPECT_EQ(isTrash(volume + "/.Trash"), c.expected.starts_with(".Trash/"));
        EXPECT_FALSE(isTrash(volume));
        EXPECT_FALSE(isTrash(volume + "/Photos"));
    }
}
