#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/CTreeMirror.h"
#include "engine/RemoveTree.h"
#include "engine/TreeCompare.h"
#include "platform/CFd.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TimesKept.h"

namespace {

// Every entry of the trees gets this time, to the nanosecond, so that trees made apart can be exact copies.
constexpr timespec kTime = {1000000000, 500000000};

// One line per difference, for readable failures.
std::string Lines(const std::vector<CDifference>& differences)
{
    std::string lines;
    for (const CDifference& difference : differences)
        lines += difference.strWhat + "  " + difference.strPath + "  (" + difference.strDetail + ")\n";
    return lines;
}

std::vector<CDifference> Compare(const std::string& original, const std::string& copy)
{
    return CompareTrees(original, copy, [](const std::string&, std::uint64_t) {});
}

class TreeCompareTest : public ::testing::Test
{
protected:
    TreeCompareTest() : m_strOriginal(m_dir.Path("original")), m_strCopy(m_dir.Path("copy")) {}

    std::string Original(const std::string& name) const { return m_strOriginal + "/" + name; }
    std::string Copy(const std::string& name) const { return m_strCopy + "/" + name; }

    // A fresh backup of the original.
    void MakeCopy()
    {
        const CFd folder(::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY));
        RemoveTreeAt(folder.Get(), "copy");
        CRecordingMonitor monitor;
        ASSERT_TRUE(CTreeMirror(monitor).Mirror(m_strOriginal, m_strCopy).bSucceeded);
    }

    CTempDir m_dir;
    const std::string m_strOriginal;
    const std::string m_strCopy;
};

} // namespace

TEST_F(TreeCompareTest, AFolderThatCannotBeReadIsReportedAndTheWalkGoesOn)
{
    m_dir.CreateFile("original/locked/secret", "secret");
    m_dir.CreateFile("original/open/file", "file");
    MakeCopy();
    KeepingTimes({Copy("open/file")}, [&] { m_dir.CreateFile("copy/open/file", "FILE"); });
    OpenUpForEveryone(m_dir.Path());
    ::chmod(Original("locked").c_str(), 0700);
    ::chmod(Copy("locked").c_str(), 0700);
    const std::string report = m_dir.Path("report");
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
        {19000, 1024}, // a call a level would overflow the stack
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        m_dir.CreateDir("original");
        m_dir.CreateDir("copy");
        MakeDeepChain(m_strOriginal, c.depth);
        MakeDeepChain(m_strCopy, c.depth);
        const auto verdict = [&] {
            if (!Compare(m_strOriginal, m_strCopy).empty())
                return 1;
            ChangeBottomOfDeepChain(m_strCopy);
            const std::vector<CDifference> changed = Compare(m_strOriginal, m_strCopy);
            const bool foundAtTheBottom = changed.size() == 1 && changed[0].strWhat == "content" &&
                                          changed[0].strPath.size() == m_strOriginal.size() + 2 * c.depth + 7;
            return foundAtTheBottom ? 0 : 2;
        };
        // A crash in the child shows as -1.
        EXPECT_EQ(RunWithFewDescriptors(c.descriptors, verdict), 0) << "1: not whole; 2: the change not found";
        const CFd folder(::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY));
        EXPECT_EQ(RemoveTreeAt(folder.Get(), "original"), 0);
        EXPECT_EQ(RemoveTreeAt(folder.Get(), "copy"), 0);
    }
}
