/*
 * Runs CTreeMirror end to end on real folders in a temporary directory. Each test builds a source
 * tree, mirrors it through the fixture, then compares source and copy with ListTree, ListFolder,
 * inode numbers or attribute listings. Repeat runs check that edits, removals and changes of type
 * carry over while unchanged files keep their inodes. Other tests disturb a run midway, either
 * through the recording monitor's progress callback (deleting, appending, swapping entries,
 * cancelling) or through CMirrorOptions hooks (destination calls that fail on demand, a
 * trash-relation callback). They then check that the old copy stays whole and no temporary is
 * left. Tests that need root, bind mounts, a small tmpfs, setfacl or user attributes skip
 * themselves when these are missing.
 */
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "engine/CTreeMirror.h"
#include "engine/RemoveTree.h"
#include "platform/CSystemCalls.h"
#include "platform/CRunRecord.h"
#include "support/CFaultyCalls.h"
#include "support/CScopedEnv.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/Faults.h"
#include "support/RunProgram.h"
#include "support/TreeListing.h"

namespace {

// Fixture shared by every test below: one temporary directory holds source, copy and any outside
// files, and one recording monitor sees every run unless a test builds its own.
class MirrorTest : public ::testing::Test
{
protected:
    // Builds a fresh CTreeMirror on each call but always over the same monitor, so a progress
    // callback or cancel flag set earlier in a test still applies to every later run in that test.
    CMirrorResult Mirror(const std::string& source, const std::string& destination)
    {
        return CTreeMirror(m_monitor).Mirror(source, destination);
    }
    // The same with what writes the copy failing where calls says.
    CMirrorResult Mirror(const std::string& source, const std::string& destination, CFaultyCalls& calls)
    {
        CMirrorOptions options;
        // Only the pointer is stored; calls lives in the caller and outlives the mirror, which is
        // built and run within this function.
        options.pDestinationCalls = &calls;
        return CTreeMirror(m_monitor, options).Mirror(source, destination);
    }

    // A tree with the awkward things real trees have.
    std::string MakeSourceTree() const
    {
        // The folder is made first; the CreateFile calls below also make any missing parent
        // folders, such as deep/deeper/deepest.
        const std::string root = m_dir.CreateDir("source");
        // The third argument gives the file's times in seconds;
        // ReadingTheSourceLeavesItsAccessTimeAlone relies on it setting the access time as well as
        // the modification time.
        m_dir.CreateFile("source/plain.txt", "plain", 1000000000);
        m_dir.CreateFile("source/with spaces.txt", "spaces");
        m_dir.CreateFile("source/new\nline", "newline");
        // A name made of bytes that are not valid UTF-8, so the mirror must treat names as raw
        // bytes.
        m_dir.CreateFile("source/bad\xFF\xFEutf8", "bytes");
        // A name 255 characters long, the longest most Linux file systems accept for one
        // component.
        m_dir.CreateFile("source/" + std::string(255, 'n'), "longest name");
        m_dir.CreateFile("source/deep/deeper/deepest/file", "deep");
        m_dir.CreateDir("source/empty");
        // An empty regular file: it still counts as one file but adds nothing to the byte total.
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
        // Of the entries made here, eight are regular files; the links, the FIFO and the folders
        // are not, which the totals checked in CopiesATreeExactlyAndKeepsLinksAsLinks depend on.
        return root;
    }

    // Follows links; st_blocks counts 512-byte units actually allocated, and a failed stat leaves
    // it zero.
    static std::uint64_t BlocksOf(const std::string& path)
    {
        struct stat st = {};
        ::stat(path.c_str(), &st);
        return static_cast<std::uint64_t>(st.st_blocks);
    }

    // Uses lstat, so a link yields its own inode; a failed call yields zero.
    static ino_t InodeOf(const std::string& path)
    {
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        return st.st_ino;
    }

    // Its create methods are const, so const helpers and lambdas holding a const reference can
    // still build trees in it.
    CTempDir m_dir;
    // Tests set m_onProgress to act during a run and m_bCancel to stop it; m_last holds the most
    // recent progress report.
    CRecordingMonitor m_monitor;
};

} // namespace

TEST_F(MirrorTest, CopiesATreeExactlyAndKeepsLinksAsLinks)
{
    const std::string source = MakeSourceTree();
    // The destination's parents backup/drive do not exist yet, so the mirror must create the path
    // leading to the copy.
    const std::string destination = m_dir.Path("backup/drive/source");
    const CMirrorResult result = Mirror(source, destination);
    // On failure, prints the path and errno of the first error to show where the run stopped.
    ASSERT_TRUE(result.bSucceeded) << result.FirstError().strPath << ": " << result.FirstError().nError;
    EXPECT_EQ(ListTree(destination), ListTree(source));
    // 64 blocks is 32 KiB, against 16384 blocks had all 8 MiB been written out, so the holes of
    // the sparse file must stay unallocated.
    EXPECT_LT(BlocksOf(destination + "/sparse"), 64u) << "holes stay holes";
    // Only the eleven bytes of data plus the small files are written, far below the 1 MiB limit;
    // writing the holes as zeros would pass 8 MiB.
    EXPECT_LT(result.counts.nBytesWritten, 1u << 20) << "the bytes written, not the sparse file's length";
    // Every counted file must have been reported done by the last progress report.
    EXPECT_EQ(m_monitor.m_last.nFilesDone, m_monitor.m_last.nFilesTotal);
    // plain.txt, with spaces.txt, new\nline, the bad-bytes name, the long name, deep/.../file,
    // empty file and sparse: eight regular files.
    EXPECT_EQ(m_monitor.m_last.nFilesTotal, 8u);
    // Worked total: 5 + 6 + 7 + 5 + 12 + 4 + 0 bytes of content plus the sparse file's full length
    // of 8 MiB, counted by length rather than by blocks.
    EXPECT_EQ(m_monitor.m_last.nBytesTotal, 5u + 6 + 7 + 5 + 12 + 4 + 0 + (8u << 20));
}

TEST_F(MirrorTest, RepeatMirrorUpdatesChangesRemovesStaleEntriesAndKeepsUnchangedFiles)
{
    const std::string source = MakeSourceTree();
    const std::string destination = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    // Taken after the first run so the second run can show this file was left in place rather than
    // written anew.
    const ino_t unchangedInode = InodeOf(destination + "/with spaces.txt");

    // New content and a later time, so the mirror sees the file as changed.
    m_dir.CreateFile("source/plain.txt", "plain, edited", 1000000100);
    ::unlink(m_dir.Path("source/deep/deeper/deepest/file").c_str());
    // Entries that exist only in the copy must be removed by the repeat run.
    m_dir.CreateFile("copy/only in the copy", "stale");
    // A stale file inside a new subfolder of the copy's empty folder: removing it needs a
    // recursive removal.
    m_dir.CreateFile("copy/empty/stale/inside", "stale");
    // Entries that change type: a file becomes a folder, a folder a file, a link a file.
    ::unlink(m_dir.Path("source/empty file").c_str());
    // The path that held an empty file is now a folder with a file inside.
    m_dir.CreateFile("source/empty file/now a folder", "x");
    m_dir.CreateFile("source/deep/deeper/deepest", "now a file");
    ::unlink(m_dir.Path("source/relative link").c_str());
    // The former link is now a regular file of the same name.
    m_dir.CreateFile("source/relative link", "now a file");

    const CMirrorResult result = Mirror(source, destination);
    ASSERT_TRUE(result.bSucceeded) << result.FirstError().strPath << ": " << result.FirstError().nError;
    // Covers every change above at once: edits, removal, stale entries and the three changes of
    // type.
    EXPECT_EQ(ListTree(destination), ListTree(source));
    // The same inode shows the unchanged file was neither rewritten nor replaced.
    EXPECT_EQ(InodeOf(destination + "/with spaces.txt"), unchangedInode) << "an unchanged file is not copied again";
}

TEST_F(MirrorTest, SingleFileAndFolderItemsReplaceWhateverStandsAtTheirPath)
{
    const std::string file = m_dir.CreateFile("note.txt", "note");
    const std::string folder = m_dir.CreateDir("Letters");
    m_dir.CreateFile("Letters/a", "a");
    // Each case names a source item and how to occupy the destination path before mirroring onto
    // it.
    const struct
    {
        const char* name;
        std::string source;
        // Gets the absolute destination path and puts something there, or nothing.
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
    // Gives each case its own parent folder out0, out1 and so on, so leftovers of one case cannot
    // hide in another.
    int n = 0;
    for (const auto& c : cases) {
        const std::string destination = m_dir.Path("out" + std::to_string(n++) + "/item");
        // Occupies the path before the mirror runs, so the run must replace whatever type stands
        // there.
        c.occupy(destination);
        ASSERT_TRUE(Mirror(c.source, destination).bSucceeded) << c.name;
        struct stat st = {};
        ::lstat(destination.c_str(), &st);
        // Compares strings rather than types: file is the note.txt path, folder the Letters path.
        if (c.source == file) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
            EXPECT_EQ(ReadWholeFile(destination), "note") << c.name;
        } else {
            EXPECT_EQ(ListTree(destination), ListTree(folder)) << c.name;
        }
        // n was already incremented when the destination was built, so n - 1 names this case's
        // parent; a parent holding only item shows no temporary sibling was left.
        EXPECT_EQ(ListFolder(m_dir.Path("out" + std::to_string(n - 1))), "item") << c.name << ": no temporary left";
    }
}

TEST_F(MirrorTest, LinksInTheCopyAreNeverFollowed)
{
    // A folder outside both trees whose file must come through the run untouched.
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

    // The run must replace the links in the copy with a real folder and file, never writing
    // through them.
    ASSERT_TRUE(Mirror(source, m_dir.Path("copy")).bSucceeded);
    EXPECT_EQ(ListTree(m_dir.Path("copy")), ListTree(source));
    // No entry was added to the outside folder through copy/sub.
    EXPECT_EQ(ListFolder(outside), "precious");
    // The file reached through copy/precious keeps its content.
    EXPECT_EQ(ReadWholeFile(outside + "/precious"), "do not touch");
}

TEST_F(MirrorTest, SourceEntriesVanishingDuringTheCopyRemoveNothingFromTheCopy)
{
    const std::string source = m_dir.CreateDir("source");
    const std::vector<std::string> names{"a", "b", "c", "d"};
    for (const std::string& name : names)
        m_dir.CreateFile("source/" + name, "old " + name);
    const std::string destination = m_dir.Path("copy");
    // A first copy, so the second run has old files to keep or replace.
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    // Exists only in the copy; the second run would normally remove it.
    m_dir.CreateFile("copy/kept stale", "only here");
    // New content and a new time make all four files differ from the copy.
    for (const std::string& name : names)
        m_dir.CreateFile("source/" + name, "new " + name, 1234567);

    // As the first file is copied, the others vanish from the source after it was listed.
    std::string survivor;
    // Acts on the first report naming a file: that file is the survivor, and the other three are
    // deleted after the walk has listed them.
    m_monitor.m_onProgress = [&](const CCopyProgress& progress) {
        if (!survivor.empty() || progress.strCurrentPath.empty())
            return;
        // Strips the source path and its slash to leave the bare name, such as "a".
        survivor = progress.strCurrentPath.substr(source.size() + 1);
        for (const std::string& name : names) {
            if (name != survivor)
                ::unlink((source + "/" + name).c_str());
        }
    };
    const CMirrorResult result = Mirror(source, destination);
    // The three vanished files fail with ENOENT, one error each.
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.FirstError().nError, ENOENT);
    EXPECT_EQ(result.nErrorCount, 3);
    // Since reading the source failed, no removal takes place: even the stale entry stays.
    EXPECT_EQ(ListFolder(destination), "a b c d kept stale") << "a doubtful source removes nothing";
    for (const std::string& name : names)
        EXPECT_EQ(ReadWholeFile(destination + "/" + name), (name == survivor ? "new " : "old ") + name);
}

TEST_F(MirrorTest, FullDiskFailsAndTheOldCopyStaysWhole)
{
    const std::string disk = m_dir.CreateDir("disk");
    // A small tmpfs mounted over disk; the test expects the first copy to fit and the second run's
    // larger file not to fit beside it.
    CSmallTmpfs tmpfs(disk, 256);
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.WhyNot();
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/small", "version 1");
    m_dir.CreateFile("source/big", std::string(100 * 1024, '1'));
    const std::string destination = disk + "/copy";
    // With about 100 KiB of big, the first copy fits.
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    // A snapshot of the whole copy, to show the failed run changed nothing.
    const std::string before = ListTree(destination);

    // 300 KiB with a new time, so big must be copied again and runs out of space.
    m_dir.CreateFile("source/big", std::string(300 * 1024, '2'), 5);
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.FirstError().nError, ENOSPC);
    // The error names the destination file, since the write failed, not the source read.
    EXPECT_EQ(result.FirstError().strPath, destination + "/big");
    EXPECT_EQ(ListTree(destination), before);
    // Only the two old names remain, so the partly written new file was removed.
    EXPECT_EQ(ListFolder(destination), "big small") << "no temporary file is left behind";
}

TEST_F(MirrorTest, ReadOnlyCopyFailsWithoutLosingAByte)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/file", "one");
    const std::string destination = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    const std::string before = ListTree(destination);
    // A changed file and a stale entry give the run both a write and a removal to try.
    m_dir.CreateFile("source/file", "two", 7);
    m_dir.CreateFile("copy/stale", "stale");
    // Taken after adding the stale entry, which must still be there after the failed run.
    const std::string withStale = ListTree(destination);
    // Makes the copy read-only for the rest of the test; when that cannot be done the test skips.
    CReadOnlyFolder readOnly(destination);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    // A read-only mount reports EROFS, while a folder without write permission reports EACCES.
    EXPECT_TRUE(result.FirstError().nError == EROFS || result.FirstError().nError == EACCES) << result.FirstError().nError;
    // Neither the update nor the removal happened.
    EXPECT_EQ(ListTree(destination), withStale);
}

TEST_F(MirrorTest, CancelledCopyLeavesTheOldCopyAndNoTemporaryFile)
{
    const std::string source = m_dir.CreateDir("source");
    // 20 MiB, enough for progress to be reported before the file is fully copied.
    m_dir.CreateFile("source/large", std::string(20 << 20, 'n'));
    const std::string destination = m_dir.Path("copy");
    // An old file of the same name, which the cancelled run must not disturb.
    m_dir.CreateFile("copy/large", "old version");
    // Cancels as soon as any byte of the copy has been reported.
    m_monitor.m_onProgress = [&](const CCopyProgress& progress) { m_monitor.m_bCancel = progress.nBytesDone > 0; };
    const CMirrorResult result = Mirror(source, destination);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.FirstError().nError, ECANCELED);
    // The old content survives because the new file never took its name.
    EXPECT_EQ(ReadWholeFile(destination + "/large"), "old version");
    // Only the old file remains, with no temporary beside it.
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
    // Lets the unprivileged user reach the temporary folder and all that is in it.
    OpenUpForEveryone(m_dir.Path());
    ::chmod(m_dir.Path("source/secret").c_str(), 0600);
    const std::string destination = m_dir.Path("copy");
    // The lambda runs as an unprivileged user, and its return value becomes outcome: 0 only when
    // the single expected EACCES error on the secret file was reported.
    const int outcome = RunUnprivileged([&] {
        // A monitor of its own, as the run happens away from the fixture.
        CRecordingMonitor monitor;
        const CMirrorResult result = CTreeMirror(monitor).Mirror(source, destination);
        return !result.bSucceeded && result.FirstError().nError == EACCES &&
                       result.FirstError().strPath == source + "/secret"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(outcome, 0);
    // Readable files are still copied despite the error on another file.
    EXPECT_EQ(ReadWholeFile(destination + "/open"), "anyone");
    // The unreadable file's old copy is kept, not removed or emptied.
    EXPECT_EQ(ReadWholeFile(destination + "/secret"), "old copy");
    // The stale entry stays because a run with a read error removes nothing.
    EXPECT_EQ(ReadWholeFile(destination + "/stale"), "stale");
}

TEST_F(MirrorTest, NothingIsRemovedFromTheCopyWhenAWriteFails)
{
    const std::string disk = m_dir.CreateDir("disk");
    // The same small tmpfs as above; each case must run out of space on its second run.
    CSmallTmpfs tmpfs(disk, 256);
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.WhyNot();
    // 150 KiB: one such file fits on the tmpfs, but the test expects two not to.
    const std::string big(150 * 1024, 'b');
    const struct
    {
        const char* name;
        std::function<void(const CTempDir&)> before;
        std::function<void(const CTempDir&)> change;
        const char* kept; // in the copy after the failed run, with its old content
    } cases[] = {
        // The folder was renamed: its new copy does not fit beside the old one.
        {"renamed folder", [&](const CTempDir& dir) { dir.CreateFile("source/Docs/big", big); },
         [&](const CTempDir& dir) { ::rename(dir.Path("source/Docs").c_str(), dir.Path("source/Documents").c_str()); },
         "Docs/big"},
        // A folder became a file, and a new file does not fit.
        {"folder became a file",
         [&](const CTempDir& dir) {
             dir.CreateFile("source/x/inner", "inner");
             dir.CreateFile("source/filler", big);
         },
         [&](const CTempDir& dir) {
             ::unlink(dir.Path("source/x/inner").c_str());
             ::rmdir(dir.Path("source/x").c_str());
             // x turns from a folder into a file; the new file more is what runs out of space.
             dir.CreateFile("source/x", "now a file");
             dir.CreateFile("source/more", big);
         },
         "x/inner"},
    };
    for (const auto& c : cases) {
        // A fresh source per case; only the destination on the tmpfs is shared.
        const CTempDir dir;
        c.before(dir);
        const std::string destination = disk + "/copy";
        ASSERT_TRUE(Mirror(dir.Path("source"), destination).bSucceeded) << c.name;
        // Read after the first run, to compare after the failed second run.
        const std::string keptContent = ReadWholeFile(destination + "/" + c.kept);
        c.change(dir);
        const CMirrorResult result = Mirror(dir.Path("source"), destination);
        EXPECT_FALSE(result.bSucceeded) << c.name;
        EXPECT_EQ(result.FirstError().nError, ENOSPC) << c.name;
        // The entry the source no longer has is still there with its content, because the run
        // failed before any removal.
        EXPECT_EQ(ReadWholeFile(destination + "/" + c.kept), keptContent) << c.name;
        // Temporaries of a run carry the .zc-tmp prefix, so none may be left in the copy.
        EXPECT_EQ(ListFolder(destination).find(".zc-tmp"), std::string::npos)
            << c.name << ": " << ListFolder(destination);
        // Removes the copy through a descriptor so the next case starts with an empty tmpfs.
        const int diskFd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY);
        RemoveTreeAt(SystemCalls(), diskFd, "copy");
        ::close(diskFd);
    }
}

TEST_F(MirrorTest, NewFilesTakeTheirNamesOnlyWhenWhole)
{
    const std::string source = m_dir.CreateDir("source");
    // Large enough to be reported midway, between zero and 20 MiB done.
    m_dir.CreateFile("source/large", std::string(20 << 20, 'n'));
    const std::string destination = m_dir.Path("copy");
    bool seenMidway = false;
    m_monitor.m_onProgress = [&](const CCopyProgress& progress) {
        // Only reports strictly between none and all of the file's bytes count as midway.
        if (progress.nBytesDone > 0 && progress.nBytesDone < (20u << 20)) {
            seenMidway = true;
            // While the copy is being written, its final name must not exist yet.
            EXPECT_FALSE(FileExists(destination + "/large")) << "a kill now would leave a partial file under its name";
        }
    };
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    // Guards against the check above never having run.
    EXPECT_TRUE(seenMidway);
    EXPECT_EQ(ListTree(destination), ListTree(source));
}

namespace {

// Someone puts a file at the place of each new file just before the run names it.
class CSomeoneGetsThereFirst final : public CSystemCalls
{
public:
    // Before the base class gives a file its name, puts another file under that name when the name
    // starts with new, so the run always finds its place taken.
    int GiveNameAt(int fd, int dirFd, const char* name) override
    {
        if (std::string(name).starts_with("new")) {
            // O_EXCL creates the file only when the name is free.
            const int theirs = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ::write(theirs, "theirs", 6);
            ::close(theirs);
        }
        // The real call runs after the name was taken, so it must cope with the occupied place.
        return CSystemCalls::GiveNameAt(fd, dirFd, name);
    }
};

} // namespace

TEST_F(MirrorTest, ANewFileWhosePlaceIsTakenMeanwhileIsPutInPlaceAsAReplacement)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/new 1", "ours");
    // 100000 bytes, so a large file meets the taken name as well as a small one.
    m_dir.CreateFile("source/new 2", std::string(100000, 'o'));
    CSomeoneGetsThereFirst calls;
    CMirrorOptions options;
    options.pDestinationCalls = &calls;
    const std::string copy = m_dir.Path("copy");
    // Only the destination side uses the intruding calls; the source is read as usual.
    const CMirrorResult result = CTreeMirror(m_monitor, options).Mirror(source, copy);
    ASSERT_TRUE(result.bSucceeded) << result.FirstError().strPath << ": " << result.FirstError().nError;
    // The copy ends with the source's content under both names, so the intruder's files were
    // replaced.
    EXPECT_EQ(ListTree(copy), ListTree(source)) << "a mirror makes its copy what the source is, and leaves no name of its own";
}

TEST_F(MirrorTest, OnlyLeftoversOfRecordedRunsThatEndedAreSweptAndNamesAlikeAreKept)
{
    // Points the state directory into the temporary folder for the rest of the test, so run
    // records are looked up there.
    const CScopedEnv state("XDG_STATE_HOME", m_dir.Path("state"));
    // A run killed midway: its record is there, its lock gone with it.
    const std::string dead = "0123456789abcdef";
    // A run record with this id whose run has ended, so its leftovers may be swept.
    m_dir.CreateFile("state/zephyrcask/runs/" + dead, "pid 1\n");
    // Names of that run's temporaries take the form .zc-tmp-<id>-<number>.
    const std::string leftover = ".zc-tmp-" + dead + "-";
    // Stays in scope through the whole test, so its id belongs to a run still under way.
    const CRunRecord live; // a run still under way in another window
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/sub/file", "file");
    // A source file with a leftover-like name is part of the tree and must be copied like any
    // other.
    m_dir.CreateFile("source/" + leftover + "5", "the source's own file of that name");
    // Leftovers of the dead run: a file in the copy, a folder deeper in the copy, and a file
    // beside the copy.
    m_dir.CreateFile("copy/" + leftover + "1", "partial");
    m_dir.CreateFile("copy/sub/" + leftover + "2/partial", "partial folder");
    m_dir.CreateFile(leftover + "3", "partial file item beside the copy");
    const std::vector<std::string> kept = {
        ".zc-tmp-4000000000-7",        // the form older versions used: maybe an old version of a file
        ".zc-tmp-fedcba9876543210-1",  // no run recorded with this id
        ".zc-tmp-" + live.Id() + "-1", // a live run's
        ".zc-tmp-" + dead + "-1x",     // not of that form: someone's file
    };
    // Put beside the copy, next to leftover 3, so the sweep meets them there.
    for (const std::string& name : kept)
        m_dir.CreateFile(name, "someone's");
    ASSERT_TRUE(Mirror(source, m_dir.Path("copy")).bSucceeded);
    // Leftovers 1 and 2 are gone, since the copy now matches the source, which includes its own
    // file number 5.
    EXPECT_EQ(ListTree(m_dir.Path("copy")), ListTree(source));
    for (const std::string& name : kept)
        EXPECT_EQ(ReadWholeFile(m_dir.Path(name)), "someone's") << name;
    // The sweep reaches the copy's parent folder, where leftover 3 was.
    EXPECT_FALSE(FileExists(m_dir.Path(leftover + "3")));
}

TEST_F(MirrorTest, TheWalkNeverEntersTheCopyNorGoesRoundInACircle)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/a", "a");
    m_dir.CreateDir("source/copy here");
    // A folder that will later hold a bind mount of the source itself.
    m_dir.CreateDir("source/sub/loop");
    const std::string destination = m_dir.Path("copy");
    // The first copy is made before any mount, so copy here and sub/loop exist empty in it.
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    // Added after the first run, to show the rest of the tree is still copied when a mount is
    // refused.
    m_dir.CreateFile("source/b", "b");
    const struct
    {
        const char* name;
        std::string from;
        std::string mountPoint;
        EOperationProblem problem;
    } cases[] = {
        {"copy inside its source", destination, source + "/copy here", EOperationProblem::ReachesTheCopy},
        {"source inside itself", source, source + "/sub/loop", EOperationProblem::LeadsBackIntoItself},
    };
    for (const auto& c : cases) {
        // Bind-mounts from at the mount point for this case only.
        if (::mount(c.from.c_str(), c.mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "cannot bind-mount: " << std::strerror(errno);
        CRecordingMonitor monitor;
        const CMirrorResult result = CTreeMirror(monitor).Mirror(source, destination);
        ::umount2(c.mountPoint.c_str(), MNT_DETACH);
        EXPECT_FALSE(result.bSucceeded) << c.name;
        // The problem is reported once, although walking into it could meet it again and again.
        EXPECT_EQ(result.nErrorCount, 1) << c.name << ": reported once";
        EXPECT_EQ(result.FirstError().problem, c.problem) << c.name;
        // The error names the mount point, where the walk stopped.
        EXPECT_EQ(result.FirstError().strPath, c.mountPoint) << c.name;
        EXPECT_EQ(ReadWholeFile(destination + "/b"), "b") << c.name << ": the rest is copied";
        // The mounted folders stay empty in the copy: the walk did not enter them.
        EXPECT_EQ(ListFolder(destination + "/copy here"), "") << c.name;
        EXPECT_EQ(ListFolder(destination + "/sub/loop"), "") << c.name;
    }
}

namespace {

// A chain of folders "d/d/d/..." below root, deeper than any path may be long, with a file at its end.
void MakeDeepChain(const std::string& root, int depth)
{
    // Creates each level relative to the last one's descriptor, closing the parent, so one folder
    // descriptor is open at a time and no path is ever longer than d.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        ::mkdirat(fd, "d", 0755);
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = child;
    }
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ::write(file, "deep", 4);
    ::close(file);
    ::close(fd);
}

// The content of the file at the end of such a chain, and how deep it lies (-1 when there is none).
std::pair<std::string, int> ReadDeepChain(const std::string& root)
{
    // Descends with openat while a folder named d exists, counting the levels passed.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    int depth = 0;
    for (int child; (child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0; ++depth) {
        ::close(fd);
        fd = child;
    }
    char bytes[16] = {};
    const int file = ::openat(fd, "bottom", O_RDONLY);
    // got stays -1 when bottom cannot be opened.
    const ssize_t got = file < 0 ? -1 : ::read(file, bytes, sizeof bytes);
    ::close(file);
    ::close(fd);
    // For a chain of 2100 levels ending in a file holding deep, yields ("deep", 2100); a missing
    // bottom yields an empty string and -1.
    return {std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), got < 0 ? -1 : depth};
}

} // namespace

TEST_F(MirrorTest, ADeepTreeIsCopiedAndRemovedWithFewDescriptors)
{
    constexpr int kDepth = 2100; // paths of over 4200 characters, beyond PATH_MAX
    const std::string source = m_dir.CreateDir("source");
    MakeDeepChain(source, kDepth);
    const std::string destination = m_dir.Path("copy");
    // Runs the lambda with at most 64 open descriptors, far fewer than 2100 levels, so neither the
    // mirror nor the removal may keep a descriptor per level.
    const int outcome = RunWithFewDescriptors(64, [&] {
        CRecordingMonitor monitor;
        // Return codes 1, 2 and 3 tell which step failed.
        if (!CTreeMirror(monitor).Mirror(source, destination).bSucceeded)
            return 1;
        // The deep folder went away from the source: it goes from the copy too.
        if (RemoveTreeAt(SystemCalls(), ::open(source.c_str(), O_RDONLY | O_DIRECTORY), "d") != 0)
            return 2;
        // The second run finds the chain gone from the source and must remove it from the copy.
        return CTreeMirror(monitor).Mirror(source, destination).bSucceeded ? 0 : 3;
    });
    EXPECT_EQ(outcome, 0);
    // The whole chain was removed from the copy.
    EXPECT_EQ(ListFolder(destination), "");
    // Once more, to look at the copy before it goes.
    MakeDeepChain(source, kDepth);
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    // The chain arrived whole, with its file at the full depth.
    EXPECT_EQ(ReadDeepChain(destination), std::make_pair(std::string("deep"), kDepth));
    // Removal goes through a descriptor, as paths this long cannot be passed whole.
    const int folder = ::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(RemoveTreeAt(SystemCalls(), folder, "source"), 0);
    EXPECT_EQ(RemoveTreeAt(SystemCalls(), folder, "copy"), 0);
    ::close(folder);
}

TEST_F(MirrorTest, ASourceFileIsCopiedAsOneVersionOrNotAtAll)
{
    const std::string source = m_dir.CreateDir("source");
    // The time 1000 differs from the copy's time 5, so the run always copies large.
    const std::string file = m_dir.CreateFile("source/large", std::string(20 << 20, '1'), 1000);
    const std::string destination = m_dir.Path("copy");
    const struct
    {
        const char* name;
        int changes; // how many copies of it see the source change midway
        bool copied;
    } cases[] = {
        {"changed during the first copy only", 1, true},
        {"changed during every copy", 1000, false},
    };
    for (const auto& c : cases) {
        // Resets the copy before each case, since the first case replaces it.
        m_dir.CreateFile("copy/large", "old version", 5);
        int changes = 0;
        m_monitor.m_onProgress = [&](const CCopyProgress& progress) {
            // Appends while large is being copied, at most c.changes times.
            if (progress.nBytesDone > 0 && progress.strCurrentPath == file && changes < c.changes) {
                ++changes;
                // Four bytes added make the source differ from what the copy started to read.
                std::ofstream(file, std::ios::app) << "more";
            }
        };
        const CMirrorResult result = Mirror(source, destination);
        // The callback captures this iteration's locals by reference, so it is cleared before they
        // go.
        m_monitor.m_onProgress = nullptr;
        // Changed once, a second copy sees a steady file and succeeds; changed on every copy, the
        // run gives up.
        EXPECT_EQ(result.bSucceeded, c.copied) << c.name;
        if (c.copied) {
            // The copy holds the file as it stood after its last append.
            EXPECT_EQ(ReadWholeFile(destination + "/large"), ReadWholeFile(file)) << c.name;
        } else {
            EXPECT_EQ(result.FirstError().problem, EOperationProblem::ChangedWhileCopied) << c.name;
            // A file that never held still leaves the old copy untouched.
            EXPECT_EQ(ReadWholeFile(destination + "/large"), "old version") << c.name;
        }
        EXPECT_EQ(ListFolder(destination), "large") << c.name;
    }
}

TEST_F(MirrorTest, AFifoSwappedInForAFileIsReportedNeverRead)
{
    const std::string file = m_dir.CreateFile("note", "a file when it was looked at");
    const std::string destination = m_dir.Path("copy/note");
    m_dir.CreateFile("copy/note", "old copy", 5);
    // The first report comes after the item was looked at and before it is copied.
    // Swapped once: the totals thread reports too, and a second swap could fall while the copy opens it.
    bool swapped = false;
    m_monitor.m_onProgress = [&](const CCopyProgress&) {
        // The swap replaces the file by a FIFO of the same name after the run has looked at it as
        // a file.
        if (!swapped && ::unlink(file.c_str()) == 0)
            swapped = ::mkfifo(file.c_str(), 0644) == 0;
    };
    const CMirrorResult result = Mirror(file, destination); // would wait forever if it opened the FIFO to read
    EXPECT_FALSE(result.bSucceeded);
    // The run notices the type changed and refuses the entry.
    EXPECT_EQ(result.FirstError().problem, EOperationProblem::NotAFile);
    // The old copy stays as it was.
    EXPECT_EQ(ReadWholeFile(destination), "old copy");
    EXPECT_EQ(ListFolder(m_dir.Path("copy")), "note");
}

TEST_F(MirrorTest, OwnersComeBeforeModesAndLinksGetTheirOwnersToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    // A user and group id other than root's.
    constexpr uid_t kOther = 65534;
    const std::string source = m_dir.CreateDir("source");
    const std::string program = m_dir.CreateFile("source/program", "#!/bin/sh\n");
    const std::string link = m_dir.Path("source/link");
    ::symlink("program", link.c_str());
    const std::string destination = m_dir.Path("copy");
    // Gives the program, and the link itself through lchown, the owner passed in.
    const auto setUp = [&](uid_t owner) {
        ::chown(program.c_str(), owner, owner);
        ::chmod(program.c_str(), 06755); // after the owner, which clears the two bits
        ::lchown(link.c_str(), owner, owner);
    };
    // Compares owner, group and mode of both entries with lstat, so links are compared themselves
    // rather than their targets.
    const auto expectSame = [&](const char* when) {
        for (const char* name : {"program", "link"}) {
            struct stat from = {};
            struct stat to = {};
            ::lstat((source + "/" + name).c_str(), &from);
            ::lstat((destination + "/" + name).c_str(), &to);
            EXPECT_EQ(to.st_uid, from.st_uid) << name << ", " << when;
            EXPECT_EQ(to.st_gid, from.st_gid) << name << ", " << when;
            EXPECT_EQ(to.st_mode, from.st_mode) << name << ", " << when;
        }
    };
    // First run with the other owner, making a new copy.
    setUp(kOther);
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    expectSame("a new copy");
    // The copy must end owned by root while still carrying the set-id bits, so the run must set
    // owners before modes on an existing entry too.
    setUp(0); // only the owners change: the file itself counts as unchanged
    ASSERT_TRUE(Mirror(source, destination).bSucceeded);
    expectSame("an unchanged copy");
}

TEST_F(MirrorTest, ReadOnlyFoldersOfTheOwnersOwnAreWrittenIntoAndKeepTheirModes)
{
    // As root permissions do not apply: the copy is made as the unprivileged user.
    OpenUpForEveryone(m_dir.Path());
    const std::string source = m_dir.Path("source");
    const std::string destination = m_dir.Path("copy");
    const int outcome = RunUnprivileged([&] {
        // Two read-only folders, one with mode 555 and one with 500, each with a read-only
        // subfolder.
        for (const char* folder : {"ro555", "ro500"}) {
            const std::string at = std::string("source/") + folder;
            m_dir.CreateFile(at + "/a", "a");
            m_dir.CreateFile(at + "/gone", "gone");
            m_dir.CreateFile(at + "/sub/x", "x");
            ::chmod(m_dir.Path(at + "/sub").c_str(), 0555);
        }
        ::chmod(m_dir.Path("source/ro555").c_str(), 0555);
        ::chmod(m_dir.Path("source/ro500").c_str(), 0500);
        CRecordingMonitor monitor;
        // The first run must write into folders the user owns though they are read-only.
        if (!CTreeMirror(monitor).Mirror(source, destination).bSucceeded)
            return 1;
        // Changes of every kind inside the read-only folders.
        for (const char* folder : {"ro555", "ro500"}) {
            // Each folder's mode is saved, opened up for the changes, then restored.
            const std::string at = source + "/" + folder;
            struct stat st = {};
            ::stat(at.c_str(), &st);
            ::chmod(at.c_str(), 0755);
            // An edit, an addition, a removal and a removed subfolder in each read-only folder.
            m_dir.CreateFile(std::string("source/") + folder + "/a", "a, edited", 12345);
            m_dir.CreateFile(std::string("source/") + folder + "/new", "new");
            ::unlink((at + "/gone").c_str());
            ::chmod((at + "/sub").c_str(), 0755);
            ::unlink((at + "/sub/x").c_str());
            ::rmdir((at + "/sub").c_str());
            ::chmod(at.c_str(), st.st_mode & 07777);
        }
        const CMirrorResult result = CTreeMirror(monitor).Mirror(source, destination);
        // 10 plus the errno keeps a failure of this run apart from the first run's 1 and from -1.
        return result.bSucceeded ? 0 : 10 + result.FirstError().nError;
    });
    // -1 means the lambda could not be run as an unprivileged user.
    ASSERT_NE(outcome, -1) << "could not act as an unprivileged user";
    EXPECT_EQ(outcome, 0);
    // The copy matches the source, modes of the read-only folders included.
    EXPECT_EQ(ListTree(destination), ListTree(source));
}

TEST_F(MirrorTest, HardLinksWithinATreeStayHardLinks)
{
    const std::string source = m_dir.CreateDir("source");
    m_dir.CreateFile("source/a", "shared", 1000);
    // Same content and time as a, yet a separate file, which must not be linked to it.
    m_dir.CreateFile("source/c", "shared", 1000);
    m_dir.CreateDir("source/sub");
    ::link(m_dir.Path("source/a").c_str(), m_dir.Path("source/sub/b").c_str());
    const std::string copy = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    EXPECT_EQ(ListTree(copy), ListTree(source));
    // Two names of one source file share one inode in the copy.
    EXPECT_EQ(InodeOf(copy + "/sub/b"), InodeOf(copy + "/a"));
    // Equal files that are not linked stay apart.
    EXPECT_NE(InodeOf(copy + "/c"), InodeOf(copy + "/a"));

    // One more name for the file; one name becomes a file of its own, with the same content and time.
    ::link(m_dir.Path("source/a").c_str(), m_dir.Path("source/sub/d").c_str());
    ::unlink(m_dir.Path("source/sub/b").c_str());
    // b becomes a file of its own with the same content and time as a.
    m_dir.CreateFile("source/sub/b", "shared", 1000);
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    EXPECT_EQ(ListTree(copy), ListTree(source));
    EXPECT_EQ(InodeOf(copy + "/sub/d"), InodeOf(copy + "/a"));
    // b no longer shares a's inode in the copy, despite being identical to it.
    EXPECT_NE(InodeOf(copy + "/sub/b"), InodeOf(copy + "/a"));

    // A file item with other names elsewhere is copied as itself, under a name of its own.
    ASSERT_TRUE(Mirror(m_dir.Path("source/a"), m_dir.Path("single/copy of a")).bSucceeded);
    EXPECT_EQ(ReadWholeFile(m_dir.Path("single/copy of a")), "shared");
}

// A second name of a file is linked to the copy kept for the first one. A folder of the copy swapped for
// a link to somewhere else meanwhile must never make that link reach outside the copy.
TEST_F(MirrorTest, ASecondNameIsNeverLinkedToAFileOutsideTheCopy)
{
    // Two separate files, alike in content and time.
    m_dir.CreateFile("source/a/file", "shared", 1000000000);
    m_dir.CreateFile("source/b/file", "shared", 1000000000);
    const std::string copy = m_dir.Path("copy");
    // The first run copies them as two separate files.
    ASSERT_TRUE(Mirror(m_dir.Path("source"), copy).bSucceeded);
    // The two files become two names of one: whichever comes first is kept as it is in the copy.
    ::unlink(m_dir.Path("source/b/file").c_str());
    ::link(m_dir.Path("source/a/file").c_str(), m_dir.Path("source/b/file").c_str());
    // A file outside the copy that must never gain a name.
    const std::string victim = m_dir.CreateFile("outside/file", "someone else's");
    bool swapped = false;
    m_monitor.m_onProgress = [&](const CCopyProgress& progress) {
        const std::string& path = progress.strCurrentPath;
        // Acts once, on the first report of a path ending in /file; the length check keeps compare
        // within the string.
        if (swapped || path.size() < 7 || path.compare(path.size() - 5, 5, "/file") != 0)
            return;
        // The folder of the kept copy goes aside; a link to the outside folder takes its name.
        const std::string folder = copy + path.substr(m_dir.Path("source").size(), 2);
        swapped = ::rename(folder.c_str(), (folder + "-aside").c_str()) == 0 &&
                  ::symlink(m_dir.Path("outside").c_str(), folder.c_str()) == 0;
    };
    // The outcome does not matter; only what happened outside counts.
    Mirror(m_dir.Path("source"), copy);
    // Guards against the swap never having happened.
    ASSERT_TRUE(swapped);
    struct stat st = {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    // A link count of one means the run added no name for the outside file.
    EXPECT_EQ(st.st_nlink, 1u) << "the outside file got a name in the copy";
    EXPECT_EQ(ReadWholeFile(victim), "someone else's");
}

namespace {

// Every extended attribute of an entry (the entry itself, never followed), as "name=value" lines.
std::string AttributesOf(const std::string& path)
{
    // llistxattr fills names with NUL-terminated names, one after another, and returns their total
    // length, or -1 when none can be listed, which gives an empty string.
    char names[64 * 1024];
    const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
    std::vector<std::string> lines;
    // Steps past each name and its NUL.
    for (ssize_t start = 0; start < length; start += static_cast<ssize_t>(std::strlen(names + start)) + 1) {
        char value[64 * 1024];
        // A failed read gives size -1, which the line below turns into an empty value.
        const ssize_t size = ::lgetxattr(path.c_str(), names + start, value, sizeof value);
        lines.push_back(std::string(names + start) + "=" +
                        std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))));
    }
    // Sorted so attributes listed in different orders still compare equal.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool SetFacl(const std::vector<std::string>& args)
{
    // False when setfacl is not installed or fails, so callers can skip or leave out the ACL
    // checks.
    return FileExists("/usr/bin/setfacl") && RunProgram("/usr/bin/setfacl", args).nExitCode == 0;
}

} // namespace

TEST_F(MirrorTest, ExtendedAttributesAndAclsAreCopiedAndKeptInStep)
{
    const std::string source = m_dir.CreateDir("source");
    const std::string file = m_dir.CreateFile("source/folder/file", "content", 1000);
    const std::string folder = m_dir.Path("source/folder");
    ::setxattr(file.c_str(), "user.one", "1", 1, 0);
    ::setxattr(file.c_str(), "user.two", "2", 1, 0);
    ::setxattr(folder.c_str(), "user.folder", "f", 1, 0);
    // An empty listing after the setxattr calls means user attributes are not kept here.
    if (AttributesOf(file).empty())
        GTEST_SKIP() << "this file system keeps no user attributes";
    // An access ACL on the file and a default ACL on the folder; both must succeed for the ACL
    // checks.
    const bool acls = SetFacl({"-m", "u:65534:r", file}) && SetFacl({"-d", "-m", "u:65534:rwx", folder});
    // Attributes only root can set, tried only when running as root.
    if (::geteuid() == 0) {
        ::setxattr(file.c_str(), "trusted.t", "t", 1, 0);
        // File capabilities (revision 2): cap_net_bind_service, permitted.
        const unsigned char capability[20] = {0, 0, 0, 2, 0, 4};
        ::setxattr(file.c_str(), "security.capability", capability, sizeof capability, 0);
    }
    const std::string copy = m_dir.Path("copy");
    const auto expectSame = [&](const char* when) {
        for (const char* entry : {"/folder", "/folder/file"}) {
            // Compares the folder's attributes as well as the file's.
            EXPECT_EQ(AttributesOf(copy + entry), AttributesOf(source + entry)) << entry << ", " << when;
        }
        EXPECT_EQ(ListTree(copy), ListTree(source)) << when;
    };
    // A new copy must carry every attribute of the source.
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    expectSame("a new copy");
    if (acls) {
        // The ACL is stored as the system.posix_acl_access attribute, so it shows up in the
        // listing.
        EXPECT_NE(AttributesOf(copy + "/folder/file").find("system.posix_acl_access"), std::string::npos);
    }
    if (::geteuid() == 0) {
        EXPECT_NE(AttributesOf(copy + "/folder/file").find("security.capability"), std::string::npos);
    }

    // Only attributes change: the content counts as unchanged.
    ::setxattr(file.c_str(), "user.one", "changed", 7, 0);
    ::removexattr(file.c_str(), "user.two");
    ::setxattr(file.c_str(), "user.three", "3", 1, 0);
    ::removexattr(folder.c_str(), "user.folder");
    if (acls)
        SetFacl({"-b", file});
    m_dir.CreateFile("source/folder/new", "new since"); // inherits the folder's default ACL on both sides
    // An attribute changed, one removed, one added, the folder's removed and the ACL stripped, and
    // still the copy must match.
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    expectSame("an unchanged copy");
    // A new file in the copy inherits the copy folder's default ACL, which must match what the
    // source file inherited.
    EXPECT_EQ(AttributesOf(copy + "/folder/new"), AttributesOf(source + "/folder/new"));

    // Attributes the copy gained on its own side (a restore's originals, tagged since) go too, even on a
    // file whose source has none left.
    ::removexattr(file.c_str(), "user.one");
    ::removexattr(file.c_str(), "user.three");
    ::removexattr(file.c_str(), "trusted.t");
    ::removexattr(file.c_str(), "security.capability");
    // The source file now has no attributes of its own left.
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    ::setxattr((copy + "/folder/file").c_str(), "user.tagged", "since", 5, 0);
    ::setxattr((copy + "/folder/new").c_str(), "user.tagged", "since", 5, 0);
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    // The copy's own tags are gone again.
    expectSame("a copy with attributes of its own");
    EXPECT_EQ(AttributesOf(copy + "/folder/new"), AttributesOf(source + "/folder/new"));
}

// The names of a file with several are copied after the walk has left their folder and given it its
// own attributes: what a new copy inherits from the folder's default ACL must not stay on it.
TEST_F(MirrorTest, AFileWithSeveralNamesGetsOnlyItsOwnAttributesInAFolderWithADefaultAcl)
{
    const std::string source = m_dir.CreateDir("source");
    const std::string file = m_dir.CreateFile("source/folder/a", "one file, two names");
    ::link(file.c_str(), m_dir.Path("source/folder/b").c_str());
    // The default ACL makes files created in the copy's folder inherit entries.
    if (!SetFacl({"-d", "-m", "u:65534:rwx", m_dir.Path("source/folder")}))
        GTEST_SKIP() << "this file system keeps no ACLs";
    const std::string copy = m_dir.Path("copy");
    // The two names are copied once the walk has given the folder its attributes, so what the copy
    // inherited must be taken off.
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    // The copy of a holds exactly the source's attributes, no inherited extra.
    EXPECT_EQ(AttributesOf(copy + "/folder/a"), AttributesOf(file));
    EXPECT_EQ(AttributesOf(copy + "/folder"), AttributesOf(m_dir.Path("source/folder")));
    // The two names are still one file in the copy.
    EXPECT_EQ(InodeOf(copy + "/folder/a"), InodeOf(copy + "/folder/b"));

    // A file new in a folder the copy has already, without the ACL its folder would give it: what it
    // inherits there is looked up too, and taken away.
    const std::string added = m_dir.CreateFile("source/folder/c", "new");
    // Strips the ACL the new source file inherited, so its copy must lose the one it inherits.
    ASSERT_TRUE(SetFacl({"-b", added}));
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    EXPECT_EQ(AttributesOf(copy + "/folder/c"), AttributesOf(added));
}

TEST_F(MirrorTest, ReadingTheSourceLeavesItsAccessTimeAlone)
{
    const std::string source = m_dir.CreateDir("source");
    // The file's times, access time included, are set to 1000000000.
    const std::string file = m_dir.CreateFile("source/file", "content", 1000000000);
    ASSERT_TRUE(Mirror(source, m_dir.Path("copy")).bSucceeded);
    struct stat st = {};
    ::stat(file.c_str(), &st);
    // Still the old access time after the run read the file.
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}

TEST_F(MirrorTest, ASwapInThatFailsPutsTheOldEntryBackAndOneThatCannotSwapMovesItAside)
{
    // A file in the copy where the source now has a folder: the folder's new copy is swapped in.
    m_dir.CreateFile("source/x/inside", "new");
    const struct
    {
        const char* name;
        // Which call fails, with what errno, and on which last path component.
        ESystemCall call;
        int error;
        std::string failedName; // the last path component of the failing call's target
        bool succeeds;
    } cases[] = {
        {"the file system cannot swap: the old entry is moved aside instead", ESystemCall::Exchange, EINVAL, "x", true},
        {"the swap itself fails", ESystemCall::Exchange, EIO, "x", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy folder, copy0 then copy1.
        const std::string copy = m_dir.Path("copy" + std::to_string(n++));
        m_dir.CreateFile(copy.substr(m_dir.Path().size()) + "/x", "old file");
        CFaultyCalls calls;
        // Fails one call of that kind on x and returns a handle for counting.
        const int fault = calls.FailOne(c.call, c.error, c.failedName);
        const CMirrorResult result = Mirror(m_dir.Path("source"), copy, calls);
        // The fault fired exactly once.
        EXPECT_EQ(calls.Failed(fault), 1);
        EXPECT_EQ(result.bSucceeded, c.succeeds);
        if (c.succeeds)
            EXPECT_EQ(ReadWholeFile(copy + "/x/inside"), "new");
        else
            EXPECT_EQ(ReadWholeFile(copy + "/x"), "old file") << "the old entry stays";
        // Neither the moved-aside entry nor the new folder's temporary is left.
        EXPECT_EQ(ListFolder(copy), "x") << "nothing temporary is left";
    }

    // Without a swap, the old entry goes aside first; when the new one then cannot take its name, the old
    // one comes back.
    const std::string copy = m_dir.Path("copy-aside");
    m_dir.CreateFile("copy-aside/x", "old file");
    CFaultyCalls calls;
    // The swap is refused, so the old file is moved aside.
    calls.FailOne(ESystemCall::Exchange, EINVAL, "x");
    // The rename giving the new folder its name then fails.
    const int noRename = calls.FailOne(ESystemCall::Rename, EIO, "x");
    EXPECT_FALSE(Mirror(m_dir.Path("source"), copy, calls).bSucceeded);
    EXPECT_EQ(calls.Failed(noRename), 1);
    // The moved-aside file came back under its name.
    EXPECT_EQ(ReadWholeFile(copy + "/x"), "old file");
    EXPECT_EQ(ListFolder(copy), "x");
}

TEST_F(MirrorTest, AWalkerHeldUpInOneBranchLeavesTheOthersToOtherThreads)
{
    // Eight branches, each with a folder below it: a walk shares out what is left of the top folder once
    // it is in its first branch.
    const std::string source = m_dir.CreateDir("source");
    // Eight branches, b0 to b7, each with a subfolder and a file.
    for (int branch = 0; branch < 8; ++branch)
        m_dir.CreateFile("source/b" + std::to_string(branch) + "/inner/file", "x");
    const std::string copy = m_dir.Path("copy");
    // A first copy, so the copy's folders have inodes the hook can recognise.
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    const auto inode = [&](const std::string& relative) {
        struct stat st = {};
        ::stat((copy + "/" + relative).c_str(), &st);
        return st.st_ino;
    };
    // The copy's b0/inner, where a walker will wait.
    const ino_t heldUp = inode("b0/inner");
    // Inodes of the copy's b4 to b7.
    std::set<ino_t> secondHalf;
    for (int branch = 4; branch < 8; ++branch)
        secondHalf.insert(inode("b" + std::to_string(branch)));

    // The walker in b0 stops until a folder of the second half is reached: by another thread, or never.
    std::mutex mutex;
    std::condition_variable reached;
    bool otherHalfReached = false;
    bool heldUpWaitedInVain = false;
    CMirrorOptions options;
    // Called with a folder's stat; the inodes compared are those of folders in the copy.
    options.trashRelation = [&](const struct stat& folder) {
        std::unique_lock lock(mutex);
        // Reaching any of b4 to b7 wakes the waiting walker.
        if (secondHalf.count(folder.st_ino) != 0) {
            otherHalfReached = true;
            reached.notify_all();
        } else if (folder.st_ino == heldUp) {
            // Waits up to 20 seconds; a timeout means no other thread reached the second half.
            heldUpWaitedInVain = !reached.wait_for(lock, std::chrono::seconds(20), [&] { return otherHalfReached; });
        }
        // Never marks any folder, so the run otherwise goes as usual.
        return ETrashRelation::None;
    };
    const CMirrorResult repeat = CTreeMirror(m_monitor, options).Mirror(source, copy);
    EXPECT_TRUE(repeat.bSucceeded);
    // Passes only when another thread took over some branch while the walker in b0 waited.
    EXPECT_FALSE(heldUpWaitedInVain) << "no other thread took over any branch";
    EXPECT_EQ(ListTree(copy), ListTree(source));
}

// Wide folders and a long one are shared out among the walking threads: the copy is exact all the same,
// each change is made once, and a repeat keeps everything.
TEST_F(MirrorTest, AWideTreeSharedOutAmongThreadsIsCopiedExactly)
{
    const std::string source = m_dir.CreateDir("source");
    // Twelve folders with forty files each in a subfolder.
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 40; ++file)
            m_dir.CreateFile("source/f" + std::to_string(folder) + "/sub/" + std::to_string(file), "x");
    }
    // One long folder of 1500 files.
    for (int file = 0; file < 1500; ++file)
        m_dir.CreateFile("source/long/" + std::to_string(file), std::to_string(file));
    m_dir.CreateFile("source/long/linked", "one file, two names");
    ::link(m_dir.Path("source/long/linked").c_str(), m_dir.Path("source/f3/sub/linked").c_str());
    const std::string copy = m_dir.Path("copy");
    CMirrorResult first = Mirror(source, copy);
    ASSERT_TRUE(first.bSucceeded);
    // 12 × 40 + 1500 + 1 = 1981: the test expects each regular file counted once, the two-named
    // file once, and no folders.
    EXPECT_EQ(first.counts.nCreated, 12u * 40u + 1500u + 1u);
    EXPECT_EQ(ListTree(copy), ListTree(source));
    struct stat one = {};
    struct stat other = {};
    ::stat((copy + "/long/linked").c_str(), &one);
    ::stat((copy + "/f3/sub/linked").c_str(), &other);
    // Both names share one inode in the copy though threads walked them apart.
    EXPECT_EQ(one.st_ino, other.st_ino);

    // Removes 0, 3, 6 up to 1497: 500 files.
    for (int file = 0; file < 1500; file += 3)
        ::unlink(m_dir.Path("source/long/" + std::to_string(file)).c_str());
    // Changes file 7 in folders 0, 2, 4, 6, 8 and 10: six files.
    for (int folder = 0; folder < 12; folder += 2)
        m_dir.CreateFile("source/f" + std::to_string(folder) + "/sub/7", "changed");
    const CMirrorResult second = Mirror(source, copy);
    ASSERT_TRUE(second.bSucceeded);
    // Each removal counted once, 500 in all, although several threads shared the long folder.
    EXPECT_EQ(second.counts.nRemoved, 500u);
    // Each changed file replaced once: six in all.
    EXPECT_EQ(second.counts.nReplaced, 6u);
    EXPECT_EQ(ListTree(copy), ListTree(source));
}
