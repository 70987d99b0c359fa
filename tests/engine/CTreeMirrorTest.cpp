#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/CTreeMirror.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/TreeListing.h"

namespace {

class MirrorTest : public ::testing::Test
{
protected:
    CMirrorResult Mirror(const std::string& source, const std::string& destination)
    {
        return CTreeMirror(m_monitor).Mirror(source, destination);
    }

    // A tree with the awkward things real trees have.
    std::string MakeSourceTree() const
    {
        const std::string root = m_dir.CreateDir("source");
        m_dir.CreateFile("source/plain.txt", "plain", 1000000000);
        m_dir.CreateFile("source/with spaces.txt", "spaces");
        m_dir.CreateFile("source/new\nline", "newline");
        m_dir.CreateFile("source/bad\xFF\xFEutf8", "bytes");
        m_dir.CreateFile("source/" + std::string(255, 'n'), "longest name");
        m_dir.CreateFile("source/deep/deeper/deepest/file", "deep");
        m_dir.CreateDir("source/empty");
        m_dir.CreateFile("source/empty file", "");
        ::chmod(m_dir.Path("source/plain.txt").c_str(), 0751);
        ::chmod(m_dir.Path("source/deep").c_str(), 0700);
        ::symlink("plain.txt", m_dir.Path("source/relative link").c_str());
        ::symlink("/nonexistent/target", m_dir.Path("source/dangling").c_str());
        ::symlink(".", m_dir.Path("source/deep/loop").c_str());
        ::mkfifo(m_dir.Path("source/fifo").c_str(), 0640);
        // A sparse file: 8 MiB with data only at its start and middle.
        const int fd = ::open(m_dir.Path("source/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ::pwrite(fd, "start", 5, 0);
        ::pwrite(fd, "middle", 6, 4 << 20);
        ::ftruncate(fd, 8 << 20);
        ::close(fd);
        return root;
    }

    static std::uint64_t BlocksOf(const std::string& path)
    {
        struct stat st = {};
        ::stat(path.c_str(), &st);
        return static_cast<std::uint64_t>(st.st_blocks);
    }

    static ino_t InodeOf(const std::string& path)
    {
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        return st.st_ino;
    }

    CTempDir m_dir;
    CRecordingMonitor m_monitor;
};

} // namespace

TEST_F(MirrorTest, CopiesATreeExactlyAndKeepsLinksAsLinks)
{
    const std::string source = MakeSourceTree();
    const std::string destination = m_dir.Path("backup/drive/source");
    const CMirrorResult result = Mirror(source, destination);
    ASSERT_TRUE(result.bSucceeded) << result.firstError.strPath << ": " << result.firstError.nError;
    EXPECT_EQ(ListTree(destination), ListTree(source));
    EXPECT_LT(BlocksOf(destination + "/sparse"), 64u) << "holes stay holes";
    EXPECT_EQ(m_monitor.m_last.nFilesDone, m_monitor.m_last.nFilesTotal);
    EXPECT_EQ(m_monitor.m_last.nFilesTotal, 8u);
    EXPECT_EQ(m_monitor.m_last.nBytesTotal, 5u + 6 + 7 + 5 + 12 + 4 + 0 + (8u << 20));
}

TEST_F(MirrorTest, RepeatMirrorUpdatesChangesRemovesStaleEntriesAndKeepsUnchangedFiles)
{
    const std::string source = MakeSourceTree();
    const std::string destination = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    const ino_t unchangedInode = InodeOf(destination + "/with spaces.txt");

    m_dir.CreateFile("source/plain.txt", "plain, edited", 1000000100);
    ::unlink(m_dir.Path("source/deep/deeper/deepest/file").c_str());
    m_dir.CreateFile("copy/only in the copy", "stale");
    m_dir.CreateFile("copy/empty/stale/inside", "stale");
    // Entries that change type: a file becomes a folder, a folder a file, a link a file.
    ::unlink(m_dir.Path("source/empty file").c_str());
    m_dir.CreateFile("source/empty file/now a folder", "x");
    m_dir.CreateFile("source/deep/deeper/deepest", "now a file");
    ::unlink(m_dir.Path("source/relative link").c_str());
    m_dir.CreateFile("source/relative link", "now a file");

    const CMirrorResult result = Mirror(source, destination);
    ASSERT_TRUE(result.bSucceeded) << result.firstError.strPath << ": " << result.firstError.nError;
    EXPECT_EQ(ListTree(destination), ListTree(source));
    EXPECT_EQ(InodeOf(destination + "/with spaces.txt"), unchangedInode) << "an unchanged file is not copied again";
}

TEST_F(MirrorTest, SingleFileAndFolderItemsReplaceWhateverStandsAtTheirPath)
{
    const std::string file = m_dir.CreateFile("note.txt", "note");
    const std::string folder = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/a", "a");
    const struct
    {
        const char* name;
        std::string source;
        std::function<void(const std::string&)> occupy;
    } cases[] = {
        {"file over nothing", file, [](const std::string&) {}},
        {"file over a file", file,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()), "old"); }},
        {"file over a folder", file,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()) + "/x", "old"); }},
        {"folder over a file", folder,
         [this](const std::string& at) { m_dir.CreateFile(at.substr(m_dir.Path().size()), "old"); }},
        {"folder over a link", folder, [](const std::string& at) { ::symlink("/", at.c_str()); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string destination = m_dir.Path("out" + std::to_string(n++) + "/item");
        c.occupy(destination);
        ASSERT_TRUE(Mirror(c.source, destination).bSucceeded) << c.name;
        struct stat st = {};
        ::lstat(destination.c_str(), &st);
        if (c.source == file) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
            EXPECT_EQ(ReadWholeFile(destination), "note") << c.name;
        } else {
            EXPECT_EQ(ListTree(destination), ListTree(folder)) << c.name;
        }
        EXPECT_EQ(ListFolder(m_dir.Path("out" + std::to_string(n - 1))), "item") << c.name << ": no temporary left";
    }
}

TEST_F(MirrorTest, LinksInTheCopyAreNeverFollowed)
{
    const std::string outside = m_dir.CreateDir("outside");
    m_dir.CreateFile("outside/precious", "do not touch");
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/sub/file", "new");
    m_dir.CreateFile("source/precious", "source's own");
    // An old copy in which a folder and a file were replaced by links pointing out of the tree.
    m_dir.CreateDir("copy");
    ::symlink(outside.c_str(), m_dir.Path("copy/sub").c_str());
    ::symlink((outside + "/precious").c_str(), m_dir.Path("copy/precious").c_str());
    ::symlink(outside.c_str(), m_dir.Path("copy/stale link").c_str());

    ASSERT_TRUE(Mirror(source, m_dir.Path("copy")).bSucceeded);
    EXPECT_EQ(ListTree(m_dir.Path("copy")), ListTree(source));
    EXPECT_EQ(ListFolder(outside), "precious");
    EXPECT_EQ(ReadWholeFile(outside + "/precious"), "do not touch");
}

TEST_F(MirrorTest, SourceEntriesVanishingDuringTheCopyRemoveNothingFromTheCopy)
{
    const std::string source = m_dir.CreateDir("source");
    const std::vector<std::string> names{"a", "b", "c", "d"};
    for (const std::string& name : names)
        m_dir.CreateFile("source/" + name, "old " + name);
    const std::string destination = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    m_dir.CreateFile("copy/kept stale", "only here");
    for (const std::string& name : names)
        m_dir.CreateFile("source/" + name, "new " + name, 1234567);

    // As the first file is copied, the others vanish from the source after it was listed.
    std::string survivor;
    m_monitor.m_onProgress = [&](const CCopyProgress& progress) {
        if (!survivor.empty() || progress.strCurrentPath.empty())
            return;
        survivor = progress.strCurrentPath.substr(source.size() + 1);
        for (const std::string& name : names) {
            if (name != survivor)
                ::unlink((source + "/" + name).c_str());
        }
    };
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.firstError.nError, ENOENT);
    EXPECT_EQ(result.nErrorCount, 3);
    EXPECT_EQ(ListFolder(destination), "a b c d kept stale") << "a doubtful source removes nothing";
    for (const std::string& name : names)
        EXPECT_EQ(ReadWholeFile(destination + "/" + name), (name == survivor ? "new " : "old ") + name);
}

TEST_F(MirrorTest, FullDiskFailsAndTheOldCopyStaysWhole)
{
    const std::string disk = m_dir.CreateDir("disk");
    CSmallTmpfs tmpfs(disk, 256);
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.WhyNot();
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/small", "version 1");
    m_dir.CreateFile("source/big", std::string(100 * 1024, '1'));
    const std::string destination = disk + "/copy";
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    const std::string before = ListTree(destination);

    m_dir.CreateFile("source/big", std::string(300 * 1024, '2'), 5);
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.firstError.nError, ENOSPC);
    EXPECT_EQ(result.firstError.strPath, destination + "/big");
    EXPECT_EQ(ListTree(destination), before);
    EXPECT_EQ(ListFolder(destination), "big small") << "no temporary file is left behind";
}

TEST_F(MirrorTest, ReadOnlyCopyFailsWithoutLosingAByte)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/file", "one");
    const std::string destination = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    const std::string before = ListTree(destination);
    m_dir.CreateFile("source/file", "two", 7);
    m_dir.CreateFile("copy/stale", "stale");
    const std::string withStale = ListTree(destination);
    CReadOnlyFolder readOnly(destination);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_TRUE(result.firstError.nError == EROFS || result.firstError.nError == EACCES) << result.firstError.nError;
    EXPECT_EQ(ListTree(destination), withStale);
}

TEST_F(MirrorTest, CancelledCopyLeavesTheOldCopyAndNoTemporaryFile)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/large", std::string(20 << 20, 'n'));
    const std::string destination = m_dir.Path("copy");
    m_dir.CreateFile("copy/large", "old version");
    m_monitor.m_onProgress = [&](const CCopyProgress& progress) { m_monitor.m_bCancel = progress.nBytesDone > 0; };
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.firstError.nError, ECANCELED);
    EXPECT_EQ(ReadWholeFile(destination + "/large"), "old version");
    EXPECT_EQ(ListFolder(destination), "large");
}

TEST_F(MirrorTest, UnreadableSourceFileForAnUnprivilegedUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/open", "anyone");
    m_dir.CreateFile("source/secret", "root only");
    m_dir.CreateFile("copy/secret", "old copy");
    m_dir.CreateFile("copy/stale", "stale");
    OpenUpForEveryone(m_dir.Path());
    ::chmod(m_dir.Path("source/secret").c_str(), 0600);
    const std::string destination = m_dir.Path("copy");
    const int outcome = RunUnprivileged([&] {
        CRecordingMonitor monitor;
        const CMirrorResult result = CTreeMirror(monitor).Mirror(source, destination);
        return !result.bSucceeded && result.firstError.nError == EACCES &&
                       result.firstError.strPath == source + "/secret"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(ReadWholeFile(destination + "/open"), "anyone");
    EXPECT_EQ(ReadWholeFile(destination + "/secret"), "old copy");
    EXPECT_EQ(ReadWholeFile(destination + "/stale"), "stale");
}
