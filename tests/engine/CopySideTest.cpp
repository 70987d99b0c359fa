#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "engine/CTreeMirror.h"
#include "platform/CSystemCalls.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/TreeListing.h"

namespace {

// A side whose folders lie under a name no other call can reach: paths below kElsewhere are answered from
// a folder of the test. A mirror that touched the copy through anything but its side's calls would meet a
// path that is not there, as it would for a copy on another machine.
class CElsewhereCalls final : public CSystemCalls
{
public:
    static constexpr const char* kElsewhere = "/zc-elsewhere-not-on-this-machine";

    explicit CElsewhereCalls(std::string root) : m_strRoot(std::move(root)) {}

    int FstatAt(int dirFd, const char* name, struct stat* st, int flags) override
    {
        return CSystemCalls::FstatAt(dirFd, Here(dirFd, name).c_str(), st, flags);
    }
    int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override
    {
        return CSystemCalls::OpenAt(dirFd, Here(dirFd, name).c_str(), flags, mode);
    }
    int MkdirAt(int dirFd, const char* name, mode_t mode) override
    {
        return CSystemCalls::MkdirAt(dirFd, Here(dirFd, name).c_str(), mode);
    }

private:
    std::string Here(int dirFd, const char* name) const
    {
        const std::string path(name);
        if (dirFd != AT_FDCWD || path.rfind(kElsewhere, 0) != 0)
            return path;
        return m_strRoot + path.substr(std::string(kElsewhere).size());
    }

    std::string m_strRoot;
};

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

    CTempDir m_dir;
    CRecordingMonitor m_monitor;
};

TEST_F(CopySideTest, ACopyReachedOnlyThroughItsSidesCallsIsBackedUpPlannedAndRestoredWhole)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/notes.txt", "notes", 1000000000);
    m_dir.CreateFile("source/deep/deeper/file", "deep");
    m_dir.CreateFile("source/" + std::string(255, 'n'), "longest name");
    ::symlink("notes.txt", m_dir.Path("source/link").c_str());
    ::link(m_dir.Path("source/notes.txt").c_str(), m_dir.Path("source/deep/second name").c_str());
    ::setxattr(m_dir.Path("source/notes.txt").c_str(), "user.kept", "yes", 3, 0);
    ::mkfifo(m_dir.Path("source/fifo").c_str(), 0640);
    const int sparse = ::open(m_dir.Path("source/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ::pwrite(sparse, "middle", 6, 4 << 20);
    ::ftruncate(sparse, 8 << 20);
    ::close(sparse);
    m_dir.CreateDir("far");
    CElsewhereCalls far(m_dir.Path("far"));
    const std::string copy = std::string(CElsewhereCalls::kElsewhere) + "/backups/copy";

    ASSERT_TRUE(Mirror(source, copy, nullptr, &far).bSucceeded);
    EXPECT_EQ(ListTree(m_dir.Path("far/backups/copy")), ListTree(source));
    EXPECT_EQ(::getxattr(m_dir.Path("far/backups/copy/notes.txt").c_str(), "user.kept", nullptr, 0), 3);

    // What changed since is planned and then made, a removal among it.
    m_dir.CreateFile("source/deep/new", "new");
    ::unlink(m_dir.Path("source/link").c_str());
    const CMirrorResult plan = Mirror(source, copy, nullptr, &far, true);
    ASSERT_TRUE(plan.bSucceeded);
    EXPECT_EQ(plan.counts.nCreated, 1U);
    EXPECT_EQ(plan.counts.nRemoved, 1U);
    ASSERT_TRUE(Mirror(source, copy, nullptr, &far).bSucceeded);
    EXPECT_EQ(ListTree(m_dir.Path("far/backups/copy")), ListTree(source));
    EXPECT_TRUE(Mirror(source, copy, nullptr, &far).counts.IsUnchanged());

    // And it comes back from there as it was.
    ASSERT_TRUE(Mirror(copy, m_dir.Path("restored"), &far, nullptr).bSucceeded);
    EXPECT_EQ(ListTree(m_dir.Path("restored")), ListTree(source));
}

} // namespace
