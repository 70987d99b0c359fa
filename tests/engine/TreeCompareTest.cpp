/*
 * Checks FindDifferences, which compares an original tree with its copy. It must find every kind
 * of difference a backup would mend: attributes, ACLs, times to the nanosecond, hard-link grouping
 * and device numbers. It must refuse copies that overlap the original and report unreadable
 * folders while going on. Very deep trees must be walked with few descriptors and no recursion.
 * The fixture builds the original once and remakes the copy with CTreeMirror before each case, so
 * every case starts from a copy with no differences. The ACL helpers write raw system.posix_acl_*
 * values, and the deep-chain helpers build trees through descriptors.
 */
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "engine/CTreeMirror.h"
#include "engine/RemoveTree.h"
#include "platform/CSystemCalls.h"
#include "platform/CFd.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TimesKept.h"
#include "support/TreeDifferences.h"

namespace {

// Every entry of the trees gets this time, to the nanosecond, so that trees made apart can be exact copies.
constexpr timespec kTime = {1000000000, 500000000};

void SetTime(const std::string& path, timespec time)
{
    // Both access and modification time; AT_SYMLINK_NOFOLLOW sets them on a link itself rather
    // than its target.
    const timespec times[2] = {time, time};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The value of an ACL as the kernel stores it in system.posix_acl_*: a version, then tag, permissions and id
// of each entry, little-endian.
struct CAclEntry
{
    std::uint16_t nTag;
    std::uint16_t nPerm;
    // The id used for entries whose id is not given.
    std::uint32_t nId = 0xFFFFFFFF;
};
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;

std::string AclValue(const std::vector<CAclEntry>& entries)
{
    std::string bytes;
    // Writes size bytes of value lowest first. For example, put(2, 4) adds 02 00 00 00, and each
    // entry adds 2 + 2 + 4 = 8 bytes.
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(2, 4);
    for (const CAclEntry& entry : entries) {
        put(entry.nTag, 2);
        put(entry.nPerm, 2);
        put(entry.nId, 4);
    }
    return bytes;
}

// Named user entries need a mask entry in a POSIX ACL, so the mask is present.
const std::vector<CAclEntry> kNotesAcl = {{kUserObj, 6},  {kUser, 4, 1}, {kUser, 4, 65534},
                                          {kGroupObj, 4}, {kMask, 4},    {kOther, 4}};

void SetXattr(const std::string& path, const char* name, const std::string& value)
{
    ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0)
        << name << ": " << std::strerror(errno);
}

// One line per difference, for readable failures.
std::string Lines(const std::vector<CDifference>& differences)
{
    std::string lines;
    for (const CDifference& difference : differences)
        lines += difference.strWhat + "  " + difference.strPath + "  (" + difference.strDetail + ")\n";
    return lines;
}

std::string Lines(const CFoundDifferences& found)
{
    return Lines(found.differences);
}

CFoundDifferences Compare(const std::string& original, const std::string& copy)
{
    return FindDifferences(original, copy);
}

class TreeCompareTest : public ::testing::Test
{
protected:
    TreeCompareTest() : m_strOriginal(m_dir.Path("original")), m_strCopy(m_dir.Path("copy")) {}

    std::string Original(const std::string& name) const { return m_strOriginal + "/" + name; }
    std::string Copy(const std::string& name) const { return m_strCopy + "/" + name; }

    // A tree with what a backup keeps beyond names and bytes: attributes, ACLs, hard links, a device.
    void MakeOriginal()
    {
        m_dir.CreateFile("original/notes", "notes");
        m_dir.CreateFile("original/plain", "plain");
        m_dir.CreateFile("original/linked-a", "one file, two names");
        ASSERT_EQ(::link(Original("linked-a").c_str(), Original("linked-b").c_str()), 0);
        m_dir.CreateFile("original/twin-1", "two files alike");
        m_dir.CreateFile("original/twin-2", "two files alike");
        m_dir.CreateDir("original/shared");
        SetXattr(Original("notes"), "user.note", "kept");
        SetXattr(Original("notes"), "system.posix_acl_access", AclValue(kNotesAcl));
        SetXattr(Original("shared"), "system.posix_acl_default",
                 AclValue({{kUserObj, 7}, {kUser, 5, 65534}, {kGroupObj, 5}, {kMask, 5}, {kOther, 5}}));
        // Records whether the device could be made, so cases that need it can be skipped.
        m_bDevice = ::mknod(Original("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        for (const char* name : {"notes", "plain", "linked-a", "twin-1", "twin-2", "shared", "device"})
            SetTime(Original(name), kTime);
        // The root's time is set last, since creating its entries changed it.
        SetTime(m_strOriginal, kTime);
    }

    // A fresh backup of the original.
    void MakeCopy()
    {
        const CFd folder(::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY));
        // Any earlier copy is removed first; the result is ignored since on the first call there
        // is none.
        RemoveTreeAt(SystemCalls(), folder.Get(), "copy");
        CRecordingMonitor monitor;
        ASSERT_TRUE(CTreeMirror(monitor).Mirror(m_strOriginal, m_strCopy).bSucceeded);
    }

    CTempDir m_dir;
    const std::string m_strOriginal;
    const std::string m_strCopy;
    bool m_bDevice = false;
};

// Makes the file at path a file of its own, alike in all but its identity.
void SplitFromItsOtherNames(const std::string& path)
{
    struct stat st = {};
    ::lstat(path.c_str(), &st);
    const std::string content = ReadWholeFile(path);
    ::unlink(path.c_str());
    // The old name is unlinked first, so O_EXCL makes a new inode rather than opening the shared
    // one.
    const CFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777));
    ASSERT_EQ(::write(file.Get(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::fchmod(file.Get(), st.st_mode & 07777);
}

} // namespace

TEST_F(TreeCompareTest, FindsEveryDifferenceABackupWouldHaveMendedAndNoneInAFreshCopy)
{
    MakeOriginal();
    const struct
    {
        const char* name;
        std::function<void()> fault;
        std::vector<CDifference> expected;
        bool bNeedsDevice = false;
        // What is found instead where the folder lists the names the other way round: two names of one file
        // are told apart at the second one met.
        std::vector<CDifference> orListedTheOtherWay = {};
    } cases[] = {
        {"a user attribute changed",
         [&] { SetXattr(Copy("notes"), "user.note", "changed"); },
         {{"attribute", Original("notes"), "user.note: changed"}}},
        {"a user attribute removed",
         [&] { ::lremovexattr(Copy("notes").c_str(), "user.note"); },
         {{"attribute", Original("notes"), "user.note: only in the original"}}},
        {"an attribute the original lacks",
         [&] { SetXattr(Copy("plain"), "user.extra", "x"); },
         {{"attribute", Original("plain"), "user.extra: only in the copy"}}},
        {"an ACL entry removed",
         [&] {
             std::vector<CAclEntry> fewer = kNotesAcl;
             fewer.erase(fewer.begin() + 1);
             SetXattr(Copy("notes"), "system.posix_acl_access", AclValue(fewer));
         },
         {{"attribute", Original("notes"), "system.posix_acl_access: changed"}}},
        {"a default ACL removed",
         [&] { ::lremovexattr(Copy("shared").c_str(), "system.posix_acl_default"); },
         {{"attribute", Original("shared"), "system.posix_acl_default: only in the original"}}},
        {"the modification time alone changed",
         [&] {
             // Five seconds later; the detail shows original and copy times separated by " / ".
             SetTime(Copy("plain"), {kTime.tv_sec + 5, kTime.tv_nsec});
         },
         {{"time", Original("plain"), "2001-09-09 01:46:40.500000000 / 2001-09-09 01:46:45.500000000 UTC"}}},
        {"the modification time one nanosecond later",
         [&] {
             SetTime(Copy("shared"), {kTime.tv_sec, kTime.tv_nsec + 1});
         },
         {{"time", Original("shared"), "2001-09-09 01:46:40.500000000 / 2001-09-09 01:46:40.500000001 UTC"}}},
        {"two names of one file became two files",
         [&] {
             // The copy folder is listed along with the file, since unlinking and creating a name
             // there changes its modification time.
             KeepingTimes({m_strCopy, Copy("linked-b")}, [&] { SplitFromItsOtherNames(Copy("linked-b")); });
         },
         {{"hard link", Original("linked-b"), "one file with " + Original("linked-a") + " / a file of its own"}},
         false,
         {{"hard link", Original("linked-a"), "one file with " + Original("linked-b") + " / a file of its own"}}},
        {"two files became two names of one file",
         [&] {
             KeepingTimes({m_strCopy}, [&] {
                 ::unlink(Copy("twin-2").c_str());
                 ::link(Copy("twin-1").c_str(), Copy("twin-2").c_str());
             });
         },
         {{"hard link", Original("twin-2"), "a file of its own / one file with " + Original("twin-1")}},
         false,
         {{"hard link", Original("twin-1"), "a file of its own / one file with " + Original("twin-2")}}},
        {"a device's numbers changed",
         [&] {
             KeepingTimes({m_strCopy, Copy("device")}, [&] {
                 ::unlink(Copy("device").c_str());
                 ::mknod(Copy("device").c_str(), S_IFCHR | 0600, makedev(1, 5));
                 ::chmod(Copy("device").c_str(), 0600);
             });
         },
         {{"device", Original("device"), "1:3 / 1:5"}},
         true},
    };
    if (!m_bDevice)
        std::cout << "the device case is left out: making a device node needs root\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bNeedsDevice && !m_bDevice)
            continue;
        MakeCopy();
        // A copy made fresh for this case must show no difference before the fault is applied.
        ASSERT_EQ(Lines(Compare(m_strOriginal, m_strCopy)), "") << "a fresh copy is whole";
        c.fault();
        const CFoundDifferences found = Compare(m_strOriginal, m_strCopy);
        EXPECT_EQ(found.comparison.overlap, EOverlap::None);
        // Which of the two names is reported depends on the order the folder lists them, so either
        // expected result passes.
        if (!c.orListedTheOtherWay.empty() && Lines(found) == Lines(c.orListedTheOtherWay))
            continue;
        EXPECT_EQ(Lines(found), Lines(c.expected));
    }
}

TEST_F(TreeCompareTest, RefusesACopyThatIsTheOriginalOrLiesInsideOrAroundIt)
{
    m_dir.CreateFile("original/sub/file", "file");
    ASSERT_EQ(::symlink(m_strOriginal.c_str(), m_dir.Path("link to the original").c_str()), 0);
    ASSERT_EQ(::symlink(m_dir.Path().c_str(), m_dir.Path("link to its folder").c_str()), 0);
    ASSERT_EQ(::symlink(Original("sub").c_str(), m_dir.Path("link into it").c_str()), 0);
    const struct
    {
        const char* name;
        std::string copy;
        EOverlap expected;
    } cases[] = {
        {"the copy is a link to the original", m_dir.Path("link to the original"), EOverlap::Same},
        {"the copy's folder is a link to the original's", m_dir.Path("link to its folder/original"), EOverlap::Same},
        {"the copy is a link into the original", m_dir.Path("link into it"), EOverlap::DestinationInsideSource},
        {"the copy holds the original", m_dir.Path(), EOverlap::SourceInsideDestination},
    };
    for (const auto& c : cases) {
        // An overlapping copy is only flagged, never walked, so no differences are listed.
        const CFoundDifferences found = Compare(m_strOriginal, c.copy);
        EXPECT_EQ(found.comparison.overlap, c.expected) << c.name;
        EXPECT_EQ(Lines(found), "") << c.name;
    }
}

TEST_F(TreeCompareTest, ABindMountOfTheOriginalIsRefusedAtTheRootAndFoundInsideTheCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    m_dir.CreateFile("original/sub/file", "file");
    MakeCopy();
    const std::string mounted = m_dir.CreateDir("mounted");
    if (::mount(m_strOriginal.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount: " << std::strerror(errno);
    const CFoundDifferences atTheRoot = Compare(m_strOriginal, mounted);
    ::umount2(mounted.c_str(), MNT_DETACH);
    EXPECT_EQ(atTheRoot.comparison.overlap, EOverlap::Same);

    // Binds the original's sub over the copy's own sub, so the walk meets the original inside the
    // copy.
    ASSERT_EQ(::mount(Original("sub").c_str(), Copy("sub").c_str(), nullptr, MS_BIND, nullptr), 0);
    const CFoundDifferences inside = Compare(m_strOriginal, m_strCopy);
    ::umount2(Copy("sub").c_str(), MNT_DETACH);
    EXPECT_EQ(Lines(inside), Lines({{"same", Original("sub"), "the copy is the original itself"}}));
}

TEST_F(TreeCompareTest, AFolderThatCannotBeReadIsReportedAndTheWalkGoesOn)
{
    m_dir.CreateFile("original/locked/secret", "secret");
    m_dir.CreateFile("original/open/file", "file");
    MakeCopy();
    // Same length, upper case, with its times kept, so only the content differs.
    KeepingTimes({Copy("open/file")}, [&] { m_dir.CreateFile("copy/open/file", "FILE"); });
    OpenUpForEveryone(m_dir.Path());
    ::chmod(Original("locked").c_str(), 0700);
    ::chmod(Copy("locked").c_str(), 0700);
    const std::string report = m_dir.Path("report");
    // The lines are carried back through a file, since the unprivileged run hands back only an
    // int.
    const int outcome = RunUnprivileged([&] {
        const std::string lines = Lines(Compare(m_strOriginal, m_strCopy));
        const CFd file(::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        return ::write(file.Get(), lines.data(), lines.size()) == static_cast<ssize_t>(lines.size()) ? 0 : 1;
    });
    ASSERT_EQ(outcome, 0) << "the unprivileged comparison did not run";
    EXPECT_EQ(ReadWholeFile(report), Lines({{"unreadable", Original("locked"), std::strerror(EACCES)},
                                            {"content", Original("open/file"), "differs in the block at byte 0"}}));
}

namespace {

// A chain of folders "d/d/d/..." depth deep below root with a file at its end, made through descriptors since
// its paths are longer than the kernel takes.
void MakeDeepChain(const std::string& root, int depth)
{
    CFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
    const timespec times[2] = {kTime, kTime};
    for (int level = 0; level < depth; ++level) {
        ::mkdirat(folder.Get(), "d", 0755);
        CFd child(::openat(folder.Get(), "d", O_RDONLY | O_DIRECTORY));
        ::futimens(folder.Get(), times);
        folder = std::move(child);
    }
    const CFd file(::openat(folder.Get(), "bottom", O_WRONLY | O_CREAT, 0644));
    ::write(file.Get(), "deep", 4);
    ::futimens(file.Get(), times);
    ::futimens(folder.Get(), times);
}

// Changes the first byte of the file at the end of such a chain, its time kept.
void ChangeBottomOfDeepChain(const std::string& root)
{
    CFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
    // Descends until openat finds no "d", which happens only in the bottom folder.
    for (CFd child; (child = CFd(::openat(folder.Get(), "d", O_RDONLY | O_DIRECTORY))).IsOpen();)
        folder = std::move(child);
    const CFd file(::openat(folder.Get(), "bottom", O_WRONLY));
    ::pwrite(file.Get(), "D", 1, 0);
    const timespec times[2] = {kTime, kTime};
    ::futimens(file.Get(), times);
}

} // namespace

TEST_F(TreeCompareTest, ADeepTreeIsWalkedToItsBottomWithFewDescriptorsAndNoRecursion)
{
    const struct
    {
        int depth;
        int descriptors;
    } cases[] = {
        {600, 1024},   // two descriptors a level would be more than the limit
        {600, 64},     // so would one a level on one side
        {19000, 1024}, // a call a level would overflow the stack
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // The trees are removed at the end of each case, so each depth starts from empty folders.
        m_dir.CreateDir("original");
        m_dir.CreateDir("copy");
        MakeDeepChain(m_strOriginal, c.depth);
        MakeDeepChain(m_strCopy, c.depth);
        const auto verdict = [&] {
            if (!Compare(m_strOriginal, m_strCopy).differences.empty())
                return 1;
            ChangeBottomOfDeepChain(m_strCopy);
            const std::vector<CDifference> changed = Compare(m_strOriginal, m_strCopy).differences;
            const bool foundAtTheBottom = changed.size() == 1 && changed[0].strWhat == "content" &&
                                          changed[0].strPath.size() == m_strOriginal.size() + 2 * c.depth + 7;
            return foundAtTheBottom ? 0 : 2;
        };
        // A crash in the child shows as -1.
        EXPECT_EQ(RunWithFewDescriptors(c.descriptors, verdict), 0) << "1: not whole; 2: the change not found";
        const CFd folder(::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY));
        // Removal goes through descriptors as well, since the chains' full paths are too long to
        // use directly.
        EXPECT_EQ(RemoveTreeAt(SystemCalls(), folder.Get(), "original"), 0);
        EXPECT_EQ(RemoveTreeAt(SystemCalls(), folder.Get(), "copy"), 0);
    }
}
