/*
 * Mirrors a local tree to a destination that is reachable only through a CElsewhereCalls rooted at
 * the far folder, then restores it back. The source holds an old modification time, a symlink, a
 * hard link, an extended attribute, a FIFO, a sparse file and a 255-character name. The test
 * checks that the copy lists like the source, that verification catches a spoiled copy, and that a
 * plan counts the later changes. It also checks that a third run finds nothing to do, and that the
 * restore leaves no descriptors of that side open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "support/CElsewhereCalls.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/TreeDifferences.h"
#include "support/TreeListing.h"

namespace {

class CopySideTest : public ::testing::Test
{
protected:
    CMirrorResult Mirror(const std::string& source, const std::string& destination, CSystemCalls* sourceCalls,
                         CSystemCalls* destinationCalls, bool planOnly = false)
    {
        CMirrorOptions options;
        options.bPlanOnly = planOnly;
        options.pSourceCalls = sourceCalls;
        options.pDestinationCalls = destinationCalls;
        return CTreeMirror(m_monitor, options).Mirror(source, destination);
    }

    // Returning an AssertionResult lets a failing ASSERT print the first error's description, not
    // just "false".
    static ::testing::AssertionResult Succeeded(const CMirrorResult& result)
    {
        if (result.bSucceeded)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << DescribeFileOperationError(result.FirstError());
    }

    CTempDir m_dir;
    CRecordingMonitor m_monitor;
};

TEST_F(CopySideTest, ACopyReachedOnlyThroughItsSidesCallsIsBackedUpPlannedVerifiedAndRestoredWhole)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/notes.txt", "notes", 1000000000);
    m_dir.CreateFile("source/gone", "gone");
    m_dir.CreateFile("source/deep/deeper/file", "deep");
    // 255 characters is the usual per-name limit on Linux filesystems.
    m_dir.CreateFile("source/" + std::string(255, 'n'), "longest name");
    ::symlink("notes.txt", m_dir.Path("source/link").c_str());
    ::link(m_dir.Path("source/notes.txt").c_str(), m_dir.Path("source/deep/second name").c_str());
    ::setxattr(m_dir.Path("source/notes.txt").c_str(), "user.kept", "yes", 3, 0);
    ::mkfifo(m_dir.Path("source/fifo").c_str(), 0640);
    // Six bytes written at 4 MiB (4194304) and a truncate to 8 MiB leave holes before and after
    // the data.
    const int sparse = ::open(m_dir.Path("source/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ::pwrite(sparse, "middle", 6, 4 << 20);
    ::ftruncate(sparse, 8 << 20);
    ::close(sparse);
    m_dir.CreateDir("far");
    CElsewhereCalls far(m_dir.Path("far"));
    const std::string copy = std::string(CElsewhereCalls::kElsewhere) + "/backups/copy";

    ASSERT_TRUE(Succeeded(Mirror(source, copy, nullptr, &far)));
    EXPECT_EQ(ListTree(m_dir.Path("far/backups/copy")), ListTree(source));
    const auto verify = [&] {
        return FindDifferences(source, copy, SystemCalls(), far).differences;
    };
    EXPECT_TRUE(verify().empty());
    // "DEEP" is the same length as "deep", so verification must compare contents, not sizes.
    m_dir.CreateFile("far/backups/copy/deep/deeper/file", "DEEP");
    EXPECT_FALSE(verify().empty()) << "a spoiled copy passes";
    EXPECT_EQ(::getxattr(m_dir.Path("far/backups/copy/notes.txt").c_str(), "user.kept", nullptr, 0), 3);

    // What changed since is planned and then made, a removal among it.
    m_dir.CreateFile("source/deep/new", "new");
    ::unlink(m_dir.Path("source/gone").c_str());
    // After adding deep/new and unlinking gone, the plan must count exactly one creation and one
    // removal.
    const CMirrorResult plan = Mirror(source, copy, nullptr, &far, true);
    ASSERT_TRUE(Succeeded(plan));
    EXPECT_EQ(plan.counts.nCreated, 1U);
    EXPECT_EQ(plan.counts.nRemoved, 1U);
    ASSERT_TRUE(Succeeded(Mirror(source, copy, nullptr, &far)));
    EXPECT_EQ(ListTree(m_dir.Path("far/backups/copy")), ListTree(source));
    EXPECT_TRUE(Mirror(source, copy, nullptr, &far).counts.IsUnchanged());

    // And it comes back from there as it was.
    ASSERT_TRUE(Succeeded(Mirror(copy, m_dir.Path("restored"), &far, nullptr)));
    EXPECT_EQ(ListTree(m_dir.Path("restored")), ListTree(source));
    // Open() counts the descriptors far still holds; both mirror directions must have closed
    // theirs.
    EXPECT_EQ(far.Open(), 0) << "descriptors of the side left open";
}

} // namespace
