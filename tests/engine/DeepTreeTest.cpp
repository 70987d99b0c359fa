#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/CTreeMirror.h"
#include "engine/RemoveTree.h"
#include "engine/TrashDisposal.h"
#include "platform/CFd.h"
#include "platform/CSystemCalls.h"
#include "platform/CTrashBin.h"
#include "platform/Trash.h"
#include "support/CFixedClock.h"
#include "support/CRecordingMonitor.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TreeDifferences.h"

namespace {

// Folders nested this deep: paths ten times longer than the kernel takes, and a call a level would
// overflow the stack.
constexpr int kDepth = 20000;
// Few enough that two descriptors a level, or one a level, would run out long before the bottom.
constexpr int kDescriptors = 256;

// A path with each run of folders named "d" written as one part, "d{N}", so that lines stay short however
// deep the entry lies. Read a character at a time: there are tens of thousands of paths, each as long.
std::string Shortened(const std::string& path)
{
    std::string shortened;
    int run = 0;
    const auto endRun = [&](const char* after) {
        if (run > 0)
            shortened += (run == 1 ? std::string("d") : "d{" + std::to_string(run) + "}") + after;
        run = 0;
    };
    for (std::size_t at = 0; at < path.size();) {
        if (path[at] == 'd' && (at + 1 == path.size() || path[at + 1] == '/')) {
            ++run;
            at += 2;
            continue;
        }
        endRun("/");
        const std::size_t end = std::min(path.find('/', at), path.size());
        shortened.append(path, at, end + 1 - at);
        at = end + 1;
    }
    endRun("");
    return shortened;
}

// The changes a mirror reports as "word path" lines, their paths below base and shortened, in path order:
// the workers of a run report in their own order.
class CChangeLines final : public CChangeSink
{
public:
    explicit CChangeLines(std::string base) : m_strBase(std::move(base)) {}
    void OnChange(EChange change, const std::string& path) override
    {
        m_lines.push_back(std::string(ChangeWord(change)) + " " + Shortened(path.substr(m_strBase.size())));
    }
    std::string Text()
    {
        std::sort(m_lines.begin(), m_lines.end());
        std::string text;
        for (const std::string& line : m_lines)
            text += line + "\n";
        return text;
    }

private:
    std::string m_strBase;
    std::vector<std::string> m_lines;
};

void WriteFileAt(int dirFd, const std::string& name, const std::string& text)
{
    const CFd file(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.IsOpen()) << name << ": " << std::strerror(errno);
    ASSERT_EQ(::write(file.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The folder levels folders named name below folder, each made on the way when make says so: one step at
// a time through descriptors, since no path may name it.
CFd GoDown(int folder, const char* name, int levels, bool make = false)
{
    CFd at(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < levels && at.IsOpen(); ++level) {
        if (make)
            ::mkdirat(at.Get(), name, 0755);
        at = CFd(::openat(at.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at;
}

std::string FileText(int depth)
{
    return "the file " + std::to_string(depth) + " folders down";
}

class DeepTreeTest : public ::testing::Test
{
protected:
    // original/d/d/.../d, kDepth folders, with a file "f" at several depths, a link beside one of them, and
    // a second name of that file at the bottom.
    void MakeOriginal()
    {
        const CFd top(::open(m_dir.CreateDir("original").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        CFd folder(::openat(top.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        CFd linked;
        for (int depth = 0;; ++depth) {
            if (std::find(std::begin(kFileDepths), std::end(kFileDepths), depth) != std::end(kFileDepths))
                WriteFileAt(folder.Get(), "f", FileText(depth));
            if (depth == kLinkDepth) {
                ASSERT_EQ(::symlinkat("f", folder.Get(), "link"), 0);
                linked = CFd(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            }
            if (depth == kDepth)
                break;
            folder = GoDown(folder.Get(), "d", 1, true);
            ASSERT_TRUE(folder.IsOpen()) << depth;
        }
        ASSERT_EQ(::linkat(linked.Get(), "f", folder.Get(), "same f", 0), 0);
    }

    // What a person did to the original since its backup: a file removed, one rewritten, and beside the
    // link a folder made that is deep itself.
    void ChangeOriginal()
    {
        const CFd top(::open(m_strOriginal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_EQ(::unlinkat(GoDown(top.Get(), "d", 5000).Get(), "f", 0), 0);
        WriteFileAt(GoDown(top.Get(), "d", 15000).Get(), "f", "written since the backup");
        const CFd linkFolder = GoDown(top.Get(), "d", kLinkDepth);
        ASSERT_EQ(::mkdirat(linkFolder.Get(), "stale", 0755), 0);
        const CFd staleBottom = GoDown(GoDown(linkFolder.Get(), "stale", 1).Get(), "s", kDepth / 2, true);
        ASSERT_TRUE(staleBottom.IsOpen());
        WriteFileAt(staleBottom.Get(), "bottom", std::string(5000, 'b'));
    }

    void Report(const std::string& name, const std::string& text) const
    {
        const CFd folder(::open(m_strReports.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        WriteFileAt(folder.Get(), name, text);
    }
    std::string Reported(const std::string& name) const { return ReadWholeFile(m_strReports + "/" + name); }

    // Mirrors from to to as a run does, after a plan of it; each reports its changes as name "plan" and
    // name "run". False when either failed.
    bool PlanAndRun(const std::string& name, const std::string& from, const std::string& to,
                    CMirrorOptions options) const
    {
        CRecordingMonitor monitor;
        CChangeLines planned(m_dir.Path());
        CMirrorOptions plan;
        plan.bPlanOnly = true;
        plan.pChanges = &planned;
        if (!CTreeMirror(monitor, plan).Mirror(from, to).bSucceeded)
            return false;
        Report(name + " plan", planned.Text());
        CChangeLines made(m_dir.Path());
        options.pChanges = &made;
        const CMirrorResult result = CTreeMirror(monitor, options).Mirror(from, to);
        Report(name + " run", made.Text());
        Report(name + " totals", std::to_string(monitor.m_last.nFilesTotal) + " files, " +
                                     std::to_string(monitor.m_last.nBytesTotal) + " bytes");
        return result.bSucceeded;
    }

    // Verifies the copy against the original, as name "verify".
    void Verify(const std::string& name) const
    {
        std::string lines;
        for (const CDifference& difference :
             FindDifferences(m_strOriginal, m_strCopy).differences)
            lines += difference.strWhat + " " + Shortened(difference.strPath.substr(m_dir.Path().size())) + " " +
                     difference.strDetail + "\n";
        Report(name + " verify", lines.empty() ? "no difference\n" : lines);
    }

    static constexpr int kFileDepths[] = {0, 1, 5000, 10000, 15000, kDepth};
    static constexpr int kLinkDepth = 10000;

    CTempDir m_dir;
    // Each folder removed from the disk waits a few milliseconds for its journal: in memory, the tens of
    // thousands of folders here come and go in a second. Without the right to mount, the test runs on the
    // disk, only slower.
    const CSmallTmpfs m_memory{m_dir.Path(), 64 * 1024};
    const CScopedEnv m_dataHome{"XDG_DATA_HOME", m_dir.Path("data")};
    const std::string m_strOriginal = m_dir.Path("original");
    const std::string m_strCopy = m_dir.Path("copy");
    const std::string m_strTrash = m_dir.Path("data/Trash");
    const std::string m_strReports = m_dir.CreateDir("reports");
};

} // namespace

// A tree deeper than any path: backed up, verified, changed, and restored over with what the restore
// replaces or removes sent to the Trash, all with few descriptors. Each plan lists what its run then does,
// and verify finds no difference after either run.
TEST_F(DeepTreeTest, ATreeDeeperThanAnyPathIsBackedUpVerifiedAndRestoredWithFewDescriptors)
{
    ASSERT_NO_FATAL_FAILURE(MakeOriginal());
    const int outcome = RunWithFewDescriptors(kDescriptors, [&] {
        CMirrorOptions backup;
        backup.bKeepRecords = true;
        if (!PlanAndRun("backup", m_strOriginal, m_strCopy, backup))
            return 1;
        Verify("backup");
        ChangeOriginal();
        const CFixedClock clock;
        CTrashBin bin(HomeTrashFolder(), clock);
        if (bin.PrepareFor(m_strOriginal) != 0)
            return 2;
        CMirrorOptions restore;
        KeepInTrash(bin, m_strOriginal, &restore);
        if (!PlanAndRun("restore", m_strCopy, m_strOriginal, restore) || bin.Flush() != 0)
            return 3;
        Verify("restore");
        return RemoveTreeAt(SystemCalls(), AT_FDCWD, m_strCopy) == 0 ? 0 : 4;
    });
    EXPECT_EQ(outcome, 0) << "1: the backup failed; 2: no Trash; 3: the restore failed; 4: the copy stayed; "
                             "-1: a crash";

    const std::string backedUp = Reported("backup run");
    EXPECT_EQ(Reported("backup plan"), backedUp);
    // Every folder, the files, the link and the second name, each once.
    EXPECT_EQ(std::count(backedUp.begin(), backedUp.end(), '\n'), 1 + kDepth + 6 + 1 + 1);
    for (const char* line : {"created copy\n", "created copy/d{10000}/link\n", "created copy/d{20000}/f\n",
                             "created copy/d{20000}/same f\n"})
        EXPECT_NE(backedUp.find(line), std::string::npos) << line;
    const std::size_t bytes = 2 * FileText(kLinkDepth).size() + FileText(0).size() + FileText(1).size() +
                              FileText(5000).size() + FileText(15000).size() + FileText(kDepth).size();
    // The progress window's totals: the second name counts as a file of its own.
    EXPECT_EQ(Reported("backup totals"), "7 files, " + std::to_string(bytes) + " bytes");
    EXPECT_EQ(Reported("restore totals"), Reported("backup totals"));
    EXPECT_EQ(Reported("backup verify"), "no difference\n");

    const std::string restored = "created original/d{5000}/f\n"
                                 "removed original/d{10000}/stale\n"
                                 "replaced original/d{15000}/f\n";
    EXPECT_EQ(Reported("restore plan"), restored);
    EXPECT_EQ(Reported("restore run"), restored);
    EXPECT_EQ(Reported("restore verify"), "no difference\n");

    EXPECT_EQ(ListFolder(m_strTrash + "/files"), "f stale");
    EXPECT_EQ(ReadWholeFile(m_strTrash + "/files/f"), "written since the backup");
    const std::string sizes = ReadWholeFile(m_strTrash + "/directorysizes");
    // du reads the trash, where paths are short again.
    EXPECT_EQ(sizes.substr(0, sizes.find(' ')), DiskUse(m_strTrash + "/files/stale")) << sizes;
    EXPECT_NE(sizes.find(" stale\n"), std::string::npos) << sizes;
}
