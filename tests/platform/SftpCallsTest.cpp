/*
 * Checks that file calls carried over SFTP through the fixture's m_calls answer as the local
 * SystemCalls() do: the same results, the same errno names and the same tree left behind. Helper
 * functions turn a sequence of calls into a log of outcomes, so a run on a local folder and a run
 * over SFTP can each be compared as one string. Further tests cover the server's extensions and
 * limits, failures that surface on a later call, a connection cut while threads wait on it,
 * connections that cannot be made, and many threads sharing one connection or spreading over
 * several sessions. They also cover the sweep of old control-socket folders and stats made after a
 * listing. errno is read right after each call, since any later call may overwrite it.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/CFd.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/SftpCalls.h"
#include "platform/SftpSessions.h"
#include "support/CScopedEnv.h"
#include "support/CSmallDrive.h"
#include "support/CTempDir.h"
#include "support/CTestSshServer.h"
#include "support/RunProgram.h"
#include "support/SftpTest.h"
#include "support/TreeListing.h"

namespace {

// Bytes that differ all along, so that a chunk put at the wrong offset shows.
std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // The seed is spread by a multiplication so that seeds 1, 2 and 3 start far apart; the added 1
    // keeps seed 0 from starting at state 0.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // Each step is a linear congruential update wrapping modulo 2^32; the top byte is kept
        // because the low bits of such a generator repeat with short periods.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string ErrnoName(int error)
{
    // strerrorname_np gives the symbolic name, such as ENOENT, so a failed expectation shows names
    // on both sides rather than numbers.
    return error == 0 ? "no error" : strerrorname_np(error);
}

// What a call answered: "ok", or errno's name.
std::string Outcome(long result)
{
    // Any negative result counts as a failure. errno must be read before another call overwrites
    // it, so this is called straight after the call it reports.
    return result >= 0 ? "ok" : ErrnoName(errno);
}

// The whole file open at fd, read from its start in chunks of chunk bytes, positioned or not.
std::string ReadAll(CSystemCalls& calls, int fd, std::size_t chunk, bool positioned)
{
    // Positioned reads take their offset from the bytes gathered so far and leave the descriptor's
    // own position alone; plain reads advance it. A 1100 KiB + 13 byte file read in 64 KiB chunks
    // takes 17 full reads (when each fills its buffer), then one of 12 KiB + 13 bytes, then a read
    // of 0 that ends the loop.
    std::string bytes;
    std::vector<char> buffer(chunk);
    for (;;) {
        const ssize_t got = positioned ? calls.Pread(fd, buffer.data(), chunk, static_cast<off_t>(bytes.size()))
                                       : calls.Read(fd, buffer.data(), chunk);
        if (got <= 0)
            return got < 0 ? "read failed: " + Outcome(got) : bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::string ModeAndSize(const struct stat& st)
{
    // Leaves out times, for files whose times are the clock's at the moment each side wrote them.
    return "mode=" + std::to_string(st.st_mode) + " size=" + std::to_string(st.st_size);
}

std::string StatLine(const struct stat& st)
{
    // Times are kept to the whole second only, since SFTP carries no fractions.
    return ModeAndSize(st) + " mtime=" + std::to_string(st.st_mtim.tv_sec);
}

// A file written as a copy writes its temporary file: in chunks, the writes of each going out together.
std::string WriteInChunks(CSystemCalls& calls, int fd, const std::string& content)
{
    std::string log;
    constexpr std::size_t kChunk = 300 * 1024; // more than one SFTP write each
    // For the 1100 KiB + 13 byte content of CopyLikeCalls, chunks start at 0, 300, 600 and 900
    // KiB, and the last holds 200 KiB + 13 bytes. The first two start before the midpoint of 550
    // KiB + 6 and go through Write; the last two go through Pwrite.
    for (std::size_t at = 0; at < content.size(); at += kChunk) {
        const std::size_t length = std::min(kChunk, content.size() - at);
        // The first half as write() goes, the rest at explicit offsets as the copy's pwrite() does.
        const ssize_t put = at < content.size() / 2
                                ? calls.Write(fd, content.data() + at, length)
                                : calls.Pwrite(fd, content.data() + at, length, static_cast<off_t>(at));
        // The byte count written is logged, so both sides must accept each chunk whole to give the
        // same log.
        log += "write " + (put < 0 ? Outcome(put) : std::to_string(put)) + "\n";
    }
    return log;
}

// The calls a copy makes, made in the folder root through calls; what each answered, line by line.
std::string CopyLikeCalls(CSystemCalls& calls, const std::string& root)
{
    // Each step logs only its name and ok or an errno name, never descriptors, times or paths, so
    // the local log and the log from over SFTP can match line by line.
    std::string log;
    const auto note = [&log](const std::string& step, long result) { log += step + " " + Outcome(result) + "\n"; };
    // The size is not a multiple of any chunk size used, so the last write and the last read are
    // both short.
    const std::string content = Pattern(1100 * 1024 + 13, 1);
    const struct timespec times[2] = {{1500000000, 0}, {1600000000, 0}}; // whole seconds, which SFTP carries
    CFd top(OpenFolder(root, calls), calls);
    note("open root", top.Get());
    note("mkdir docs", calls.MkdirAt(top.Get(), "docs", 0750));
    CFd docs(OpenFolderAt(top.Get(), "docs", calls), calls);
    note("open docs", docs.Get());

    // An older report exists first, so the rename of report.tmp below must replace it.
    CFd old(calls.OpenAt(docs.Get(), "report", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), calls);
    note("write old report", calls.Write(old.Get(), "old", 3));
    // Close's result becomes 0 or -1 because note treats only a negative result as a failure.
    note("close old report", old.Close(calls) == 0 ? 0 : -1);
    // O_EXCL and O_NOFOLLOW make the create fail rather than reuse an existing entry or follow a
    // link.
    CFd temporary(calls.OpenAt(docs.Get(), "report.tmp", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640),
                  calls);
    note("create report.tmp", temporary.Get());
    log += WriteInChunks(calls, temporary.Get(), content);
    note("fsync", calls.Fsync(temporary.Get()));
    note("close", temporary.Close(calls) == 0 ? 0 : -1);
    // Flags of 0 allow the old report to be replaced, as a copy puts a finished file under its
    // name.
    note("rename over report", calls.RenameAt(docs.Get(), "report.tmp", docs.Get(), "report", 0));
    note("hard link", calls.LinkAt(docs.Get(), "report", top.Get(), "hard", 0));
    // Both names are looked up without following links and compared with IsSameEntry; the log says
    // "one file" only if the hard link named the same entry.
    struct stat linked[2] = {};
    calls.FstatAt(docs.Get(), "report", &linked[0], AT_SYMLINK_NOFOLLOW);
    calls.FstatAt(top.Get(), "hard", &linked[1], AT_SYMLINK_NOFOLLOW);
    log += std::string("the two names are ") + (IsSameEntry(linked[0], linked[1]) ? "one file" : "two files") + "\n";
    // The target is relative to the link's folder, so it resolves inside root on either side.
    note("symbolic link", calls.SymlinkAt("docs/report", top.Get(), "link"));
    note("chmod by name", calls.FchmodAt(docs.Get(), "report", 0604));
    note("chmod folder", calls.Fchmod(docs.Get(), 0751));
    // A uid of -1 leaves the owner as it is; only the group is set, to the caller's own.
    note("chown keeping the owner", calls.FchownAt(top.Get(), "link", static_cast<uid_t>(-1), ::getgid()));

    CFd reading(calls.OpenAt(top.Get(), "hard", O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0), calls);
    note("open hard for reading", reading.Get());
    // The positioned read leaves the descriptor at offset 0, which is why the plain read just
    // after it still starts at the beginning and must also match.
    log += "read positioned " +
           std::string(ReadAll(calls, reading.Get(), 64 * 1024, true) == content ? "same" : "differs") + "\n";
    log +=
        "read on " + std::string(ReadAll(calls, reading.Get(), 1 << 20, false) == content ? "same" : "differs") + "\n";
    // With no holes written, SEEK_DATA from 100 answers 100, and SEEK_HOLE from 0 answers the
    // file's size, 1126413, the implicit hole at its end. Both sides must give the same two
    // numbers.
    log += "data at " + std::to_string(calls.Lseek(reading.Get(), 100, SEEK_DATA)) + ", hole at " +
           std::to_string(calls.Lseek(reading.Get(), 0, SEEK_HOLE)) + "\n";
    // A duplicate is closed, and a read on the original must still succeed afterwards, so closing
    // one copy must not release the handle the other uses.
    CFd again(calls.Dup(reading.Get()), calls);
    note("dup", again.Get());
    note("close dup", again.Close(calls) == 0 ? 0 : -1);
    char byte = 0;
    note("read after the dup closed", calls.Pread(reading.Get(), &byte, 1, 5));
    struct stat st = {};
    note("fstat", calls.Fstat(reading.Get(), &st));
    // Written just now on each side, so its time is the clock's, which may have ticked between the two.
    log += ModeAndSize(st) + "\n";
    // Without following, the link's own mode and size are logged; the size is the length of its
    // target text, 11 for docs/report.
    note("lstat link", calls.FstatAt(top.Get(), "link", &st, AT_SYMLINK_NOFOLLOW));
    log += ModeAndSize(st) + "\n";
    // Following the link reaches docs/report, so the content's size is logged.
    note("stat through link", calls.FstatAt(top.Get(), "link", &st, 0));
    log += std::to_string(st.st_size) + "\n";
    int error = 0;
    log += "target " + ReadLinkAt(top.Get(), "link", &error, calls) + "\n";
    // The path through ./, .. and the link resolves to root/docs/report. Stripping the root prefix
    // leaves /docs/report, the same text whichever folder the run used.
    const std::string real = calls.RealPath((root + "/./docs/../link").c_str());
    log += "real path " + (real.rfind(root, 0) == 0 ? real.substr(root.size()) : real) + "\n";

    // A folder made under a temporary name and renamed into place is still reached through its descriptor.
    note("mkdir new.tmp", calls.MkdirAt(top.Get(), "new.tmp", 0755));
    CFd made(OpenFolderAt(top.Get(), "new.tmp", calls), calls);
    note("rename new.tmp", calls.RenameAt(top.Get(), "new.tmp", top.Get(), "new", RENAME_NOREPLACE));
    // This file is created through the descriptor taken under the old name, so that descriptor
    // must still reach the folder after the rename.
    CFd inside(calls.OpenAt(made.Get(), "inside", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644), calls);
    note("write inside", calls.Write(inside.Get(), "inside", 6));
    note("file's times through its descriptor", calls.Futimens(inside.Get(), times));
    note("close inside", inside.Close(calls) == 0 ? 0 : -1);
    // Set after inside was written, since adding an entry would change the folder's modification
    // time again.
    note("folder's times", calls.Futimens(made.Get(), times));

    // A file and a folder are made and removed again, so neither may show in the listing below.
    CFd gone(calls.OpenAt(top.Get(), "gone", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), calls);
    note("close gone", gone.Close(calls) == 0 ? 0 : -1);
    note("unlink gone", calls.UnlinkAt(top.Get(), "gone", 0));
    note("mkdir empty", calls.MkdirAt(top.Get(), "empty", 0700));
    note("rmdir empty", calls.UnlinkAt(top.Get(), "empty", AT_REMOVEDIR));

    // Listing order can differ between sides, hence the sort; four names remain: docs, hard, link
    // and new.
    std::vector<std::string> names = ListFolderNames(top.Get(), &error, calls);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        log += "name " + name + "\n";

    // Times last, folders after what is in them, as a copy sets them.
    note("link's own times", calls.UtimensAt(top.Get(), "link", times));
    note("file's times", calls.UtimensAt(docs.Get(), "report", times));
    const struct timespec modifiedOnly[2] = {{0, UTIME_OMIT}, {1650000000, 0}};
    // UTIME_OMIT keeps the access time just set, so the stat must report accessed 1500000000 and
    // modified 1650000000.
    note("file's modification time alone", calls.UtimensAt(docs.Get(), "report", modifiedOnly));
    note("stat", calls.FstatAt(docs.Get(), "report", &st, AT_SYMLINK_NOFOLLOW));
    log += "accessed " + std::to_string(st.st_atim.tv_sec) + ", modified " + std::to_string(st.st_mtim.tv_sec) + "\n";
    note("folder's times", calls.Futimens(docs.Get(), times));
    note("root's times", calls.Futimens(top.Get(), times));
    return log;
}

// Adds a temporary folder to the fixture's server, connection and m_calls; both the local side and
// the remote side work inside it.
class SftpCallsTest : public CSftpTest
{
protected:
    CTempDir m_dir;
};

TEST_F(SftpCallsTest, TheCallsOfACopyAnswerAndLeaveTheTreeAsTheLocalDrivesDo)
{
    const std::string here = m_dir.CreateDir("here");
    const std::string there = m_dir.CreateDir("there");

    // The same calls run on one folder through SystemCalls() and on another through m_calls. The
    // server works on this machine's drive, so both trees can be listed directly afterwards.
    const std::string local = CopyLikeCalls(SystemCalls(), here);
    EXPECT_EQ(CopyLikeCalls(*m_calls, there), local);
    EXPECT_EQ(ListTree(there), ListTree(here));
    // Errno names all begin with E, so " E" in the local log means the local drive itself failed a
    // call, and equal logs would then prove nothing.
    EXPECT_EQ(local.find(" E"), std::string::npos) << "the local drive itself failed a call:\n" << local;

    // A listing's stats are those a stat of each name gives.
    CFd top(OpenFolder(there, *m_calls), *m_calls);
    // Each name in the listing must carry the stats that a separate stat of it gives, and its link
    // count must match what lstat on the drive reports.
    int listed = 0;
    EXPECT_EQ(m_calls->ForEachNameWithStat(top.Get(),
                                           [&](const char* name, const struct stat& fromListing) {
                                               struct stat st = {};
                                               m_calls->FstatAt(top.Get(), name, &st, AT_SYMLINK_NOFOLLOW);
                                               EXPECT_EQ(StatLine(fromListing), StatLine(st)) << name;
                                               EXPECT_EQ(fromListing.st_ino, st.st_ino) << name;
                                               struct stat onDisk = {};
                                               ::lstat((there + "/" + name).c_str(), &onDisk);
                                               EXPECT_EQ(fromListing.st_nlink, onDisk.st_nlink) << name;
                                               ++listed;
                                           }),
              0);
    // These are docs, hard, link and new, as CopyLikeCalls leaves them.
    EXPECT_EQ(listed, 4);
}

TEST_F(SftpCallsTest, TheServerSaysWhatItOffersAndHowFullItsDriveIs)
{
    // Every extension listed must be reported by the connection. For instance, lsetstat sets
    // attributes on a link itself rather than its target, and limits is how the read and write
    // sizes below are learned.
    for (const char* extension : {"posix-rename@openssh.com", "fsync@openssh.com", "hardlink@openssh.com",
                                  "statvfs@openssh.com", "lsetstat@openssh.com", "limits@openssh.com"})
        EXPECT_TRUE(m_calls->HasExtension(extension)) << extension;
    // Read and write sizes above 32768 show that the server's limits were asked for.
    EXPECT_GT(m_connection->First().MaxRead(), 32768U) << "the server's limits were not asked for";
    EXPECT_GT(m_connection->First().MaxWrite(), 32768U) << "the server's limits were not asked for";
    struct statvfs remote = {};
    struct statvfs local = {};
    // The same folder, stated both ways, must show the same drive. Only totals and block size are
    // compared, since free counts can change between the two calls.
    ASSERT_EQ(m_calls->StatVfs(m_dir.Path(""), &remote), 0);
    ASSERT_EQ(::statvfs(m_dir.Path("").c_str(), &local), 0);
    EXPECT_EQ(remote.f_blocks, local.f_blocks);
    EXPECT_EQ(remote.f_frsize, local.f_frsize);
}

TEST_F(SftpCallsTest, FailuresComeBackAsTheErrnoTheLocalDriveGives)
{
    struct CCase
    {
        const char* szWhat;
        // Returns the call's result widened to long, so calls returning int and those returning
        // descriptors share one type; a negative result means failure with errno set.
        std::function<long(CSystemCalls&, int)> call;
        int nExpected;
    };
    const std::vector<CCase> cases = {
        {"stat of a missing entry",
         [](CSystemCalls& c, int top) {
             struct stat st;
             return long{c.FstatAt(top, "missing", &st, AT_SYMLINK_NOFOLLOW)};
         },
         ENOENT},
        {"open of a missing file", [](CSystemCalls& c, int top) { return long{c.OpenAt(top, "missing", O_RDONLY, 0)}; },
         ENOENT},
        {"unlink of a missing entry", [](CSystemCalls& c, int top) { return long{c.UnlinkAt(top, "missing", 0)}; },
         ENOENT},
        {"rename of a missing entry",
         [](CSystemCalls& c, int top) { return long{c.RenameAt(top, "missing", top, "new", 0)}; }, ENOENT},
        {"chmod of a missing entry", [](CSystemCalls& c, int top) { return long{c.FchmodAt(top, "missing", 0600)}; },
         ENOENT},
        {"exclusive create over a file",
         [](CSystemCalls& c, int top) { return long{c.OpenAt(top, "file", O_WRONLY | O_CREAT | O_EXCL, 0600)}; },
         EEXIST},
        {"rename that must not replace",
         [](CSystemCalls& c, int top) { return long{c.RenameAt(top, "folder/inner", top, "file", RENAME_NOREPLACE)}; },
         EEXIST},
        {"folder made where one is", [](CSystemCalls& c, int top) { return long{c.MkdirAt(top, "folder", 0700)}; },
         EEXIST},
        {"symbolic link made where a file is",
         [](CSystemCalls& c, int top) { return long{c.SymlinkAt("x", top, "file")}; }, EEXIST},
        {"hard link made where a file is",
         [](CSystemCalls& c, int top) { return long{c.LinkAt(top, "folder/inner", top, "file", 0)}; }, EEXIST},
        {"folder with entries removed",
         [](CSystemCalls& c, int top) { return long{c.UnlinkAt(top, "folder", AT_REMOVEDIR)}; }, ENOTEMPTY},
        {"folder unlinked as a file", [](CSystemCalls& c, int top) { return long{c.UnlinkAt(top, "folder", 0)}; },
         EISDIR},
        {"link opened as a file, not followed",
         [](CSystemCalls& c, int top) { return long{c.OpenAt(top, "link", O_RDONLY | O_NOFOLLOW, 0)}; }, ELOOP},
        {"link to a file opened for writing, not followed",
         [](CSystemCalls& c, int top) { return long{c.OpenAt(top, "file link", O_WRONLY | O_TRUNC | O_NOFOLLOW, 0)}; },
         ELOOP},
        {"link opened as a folder, not followed",
         [](CSystemCalls& c, int top) { return long{c.OpenAt(top, "link", O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0)}; },
         ENOTDIR},
        {"file opened as a folder",
         [](CSystemCalls& c, int top) { return long{c.OpenAt(top, "file", O_RDONLY | O_DIRECTORY, 0)}; }, ENOTDIR},
        {"swap of two entries",
         [](CSystemCalls& c, int top) { return long{c.RenameAt(top, "file", top, "link", RENAME_EXCHANGE)}; }, EINVAL},
    };
    // Both sides get the same tree, made with local calls: file, folder/inner, link pointing to
    // folder, and "file link" pointing to file.
    for (const char* side : {"here", "there"}) {
        m_dir.CreateFile(std::string(side) + "/file", "file");
        m_dir.CreateFile(std::string(side) + "/folder/inner", "inner");
        ::symlink("folder", m_dir.Path(std::string(side) + "/link").c_str());
        ::symlink("file", m_dir.Path(std::string(side) + "/file link").c_str());
    }
    // here is opened with the local calls and there through m_calls, so each case runs once per
    // side.
    CFd here(OpenFolder(m_dir.Path("here")));
    CFd there(OpenFolder(m_dir.Path("there"), *m_calls), *m_calls);
    const std::string before = ListTree(m_dir.Path("there"));
    for (const CCase& tried : cases) {
        SCOPED_TRACE(tried.szWhat);
        const long remote = tried.call(*m_calls, there.Get());
        // errno is taken straight away, before anything else can change it.
        const int remoteError = remote < 0 ? errno : 0;
        EXPECT_EQ(ErrnoName(remoteError), ErrnoName(tried.nExpected));
        // The local drive says the same, swapping aside: the engine copes with drives that cannot.
        if (tried.nExpected != EINVAL) {
            const long local = tried.call(SystemCalls(), here.Get());
            EXPECT_EQ(ErrnoName(local < 0 ? errno : 0), ErrnoName(tried.nExpected));
        }
    }
    // The tree over SFTP is compared with its listing from before the cases, so no failing call
    // may have left a change behind.
    EXPECT_EQ(ListTree(m_dir.Path("there")), before) << "a failed call changed something";
    struct stat st = {};
    // A descriptor opened locally, standard input, must be refused with EBADF rather than taken as
    // a remote one.
    EXPECT_EQ(m_calls->Fstat(STDIN_FILENO, &st), -1) << "a local descriptor reached the remote side";
    EXPECT_EQ(ErrnoName(errno), "EBADF");
}

TEST_F(SftpCallsTest, AFolderThatRefusesChangesAnswersPermissionDenied)
{
    const std::string locked = m_dir.CreateDir("locked");
    // Root passes every permission check, so the folder is made immutable instead.
    if (RunProgram("/usr/bin/chattr", {"+i", locked}).nExitCode != 0)
        GTEST_SKIP() << "chattr +i does not work here";
    CFd folder(OpenFolder(locked, *m_calls), *m_calls);
    const long created = m_calls->OpenAt(folder.Get(), "new", O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Saved at once, because the mkdir below sets errno again.
    const int createError = errno;
    const long made = m_calls->MkdirAt(folder.Get(), "new", 0700);
    const int mkdirError = errno;
    // The folder is made changeable again before the checks, so it can be removed afterwards
    // whatever they find.
    RunProgram("/usr/bin/chattr", {"-i", locked});
    EXPECT_EQ(created, -1);
    EXPECT_EQ(ErrnoName(createError), ErrnoName(EACCES));
    EXPECT_EQ(made, -1);
    EXPECT_EQ(ErrnoName(mkdirError), ErrnoName(EACCES));
}

TEST_F(SftpCallsTest, AWriteThatFailsOnAFullDriveIsReportedByALaterCallNeverLost)
{
    // A 256 KiB drive cannot hold the 1 MiB written in 16 writes of 64 KiB; with fsync and close,
    // that makes 18 outcomes.
    CSmallDrive drive(256 * 1024);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    const std::string content = Pattern(1 << 20, 2);
    CFd folder(OpenFolder(drive.Path(), *m_calls), *m_calls);
    const int fd = m_calls->OpenAt(folder.Get(), "big", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << strerror(errno);

    // Every write goes out without waiting for its answer; the failure comes back with whichever call
    // comes next, and again with each after it.
    std::vector<std::string> outcomes;
    for (std::size_t at = 0; at < content.size(); at += 64 * 1024)
        outcomes.push_back(Outcome(m_calls->Write(fd, content.data() + at, 64 * 1024)));
    outcomes.push_back(Outcome(m_calls->Fsync(fd)));
    outcomes.push_back(Outcome(m_calls->Close(fd)));
    const auto firstFailure =
        std::find_if(outcomes.begin(), outcomes.end(), [](const std::string& o) { return o != "ok"; });
    ASSERT_NE(firstFailure, outcomes.end()) << "a megabyte went onto a drive of 256 KiB";
    EXPECT_EQ(*firstFailure, "ENOSPC");
    // Once a write has failed, every later outcome, the close included, must repeat ENOSPC, so no
    // caller can finish believing the file is whole.
    EXPECT_TRUE(std::all_of(firstFailure, outcomes.end(), [](const std::string& o) { return o == "ENOSPC"; }));
}

TEST_F(SftpCallsTest, ACutConnectionFailsEveryCallAtOnceAndLeavesNoFileUnderItsName)
{
    const std::string there = m_dir.CreateDir("there");
    CFd folder(OpenFolder(there, *m_calls), *m_calls);
    const int fd = m_calls->OpenAt(folder.Get(), "file.tmp", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << strerror(errno);
    const std::string chunk = Pattern(256 * 1024, 3);
    // One chunk goes through before the cut, so the file exists under its temporary name on the
    // drive.
    ASSERT_EQ(m_calls->Write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));

    m_server.CutSessions();
    // Writes may still be taken while the news travels; the bounded number in flight stops them.
    ssize_t put = 0;
    // At most 1000 writes of 256 KiB are tried; the loop stops at the first one that fails.
    for (int i = 0; i < 1000 && put >= 0; ++i)
        put = m_calls->Write(fd, chunk.data(), chunk.size());
    EXPECT_EQ(put, -1);
    EXPECT_EQ(ErrnoName(errno), ErrnoName(ENOTCONN));
    EXPECT_EQ(m_calls->Close(fd), -1);
    EXPECT_EQ(ErrnoName(errno), ErrnoName(ENOTCONN));
    // Every later call fails at once with ENOTCONN rather than waiting, including close, rename
    // and stat.
    EXPECT_EQ(m_calls->RenameAt(folder.Get(), "file.tmp", folder.Get(), "file", 0), -1);
    EXPECT_EQ(ErrnoName(errno), ErrnoName(ENOTCONN));
    struct stat st = {};
    EXPECT_EQ(m_calls->FstatAt(folder.Get(), "file.tmp", &st, AT_SYMLINK_NOFOLLOW), -1);
    EXPECT_EQ(ErrnoName(errno), ErrnoName(ENOTCONN));
    // The rename never happened, so no file stands under the final name.
    EXPECT_FALSE(FileExists(m_dir.Path("there/file")));
    // The connection keeps a reason for its loss.
    EXPECT_NE(m_connection->First().WhyLost(), "");
}

TEST_F(SftpCallsTest, ACutConnectionWakesEveryThreadWaitingOnItWithTheSameError)
{
    // The file is 2 MiB, so each whole read takes several 256 KiB reads, some still in flight when
    // the cut comes.
    const std::string content = Pattern(2 << 20, 4);
    m_dir.CreateFile("there/large", content);
    CFd folder(OpenFolder(m_dir.Path("there"), *m_calls), *m_calls);
    std::atomic<int> reads{0};
    std::vector<std::string> lastErrors(6);
    std::vector<std::thread> readers;
    for (std::size_t thread = 0; thread < lastErrors.size(); ++thread) {
        readers.emplace_back([&, thread] {
            // Reads in flight ahead of each reader when the cut comes, and stats besides.
            for (std::string got = content; got == content; ++reads) {
                CFd file(m_calls->OpenAt(folder.Get(), "large", O_RDONLY, 0), *m_calls);
                // Outcome(-1) reads the errno left by the failed open.
                got = file.IsOpen() ? ReadAll(*m_calls, file.Get(), 256 * 1024, true) : "open failed: " + Outcome(-1);
                lastErrors[thread] = got;
            }
        });
    }
    // Waits until six whole reads have finished across all threads, so reading is under way before
    // the sessions are cut.
    while (reads < 6)
        std::this_thread::yield();
    m_server.CutSessions();
    for (std::thread& reader : readers)
        reader.join();
    // Every thread must come out with ENOTCONN, from either its open or a read, and each must
    // return for the joins above to finish.
    for (const std::string& error : lastErrors)
        EXPECT_TRUE(error == "read failed: ENOTCONN" || error == "open failed: ENOTCONN") << error;
}

TEST_F(SftpCallsTest, AConnectionThatCannotBeMadeFailsAtOnceWithSshsOwnWords)
{
    struct CCase
    {
        const char* szWhat;
        int nPort;
        const char* szUser;
        const char* szSshOptions;
        const char* szWords;
    };
    // Each case changes one thing about the fixture's target: a port with no listener, no file of
    // known hosts, or a user the key does not belong to.
    const CCase cases[] = {
        {"nothing listens", FreeLocalPort(), "", "", "Connection refused"},
        {"the host key is not known", 0, "", "-o UserKnownHostsFile=/dev/null", "Host key verification failed."},
        {"the key is not the user's", 0, "zc-no-such-user", "", "Permission denied (publickey)"},
    };
    for (const CCase& tried : cases) {
        CSshTarget target = CTestSshServer::Target();
        target.nPort = tried.nPort;
        target.strUser = tried.szUser;
        const std::unique_ptr<CSftpSessions> failed = m_server.Connect(target, tried.szSshOptions);
        // Any failure to connect comes back as ENOTCONN, with ssh's own message kept in Problem.
        EXPECT_EQ(ErrnoName(failed->Error()), "ENOTCONN") << tried.szWhat;
        EXPECT_NE(failed->Problem().find(tried.szWords), std::string::npos)
            << tried.szWhat << ": " << failed->Problem();
    }
    // With the variable naming a program that does not exist, ssh cannot be started, and the
    // connection reports ENOENT instead.
    const CScopedEnv missing("ZEPHYRCASK_SSH", m_dir.Path("no-such-ssh"));
    const CSftpConnection withoutSsh(CTestSshServer::Target());
    EXPECT_EQ(ErrnoName(withoutSsh.Error()), "ENOENT");
    EXPECT_NE(withoutSsh.Problem().find("cannot start ssh"), std::string::npos) << withoutSsh.Problem();
}

TEST_F(SftpCallsTest, ManyThreadsReadThroughOneConnectionAndEachGetsItsOwnFile)
{
    std::vector<std::string> contents;
    for (unsigned i = 0; i < 24; ++i) {
        // Sizes of every kind, an empty file and one ending where a read of the server's longest ends too.
        const std::size_t size = i == 23 ? 2 * std::size_t{m_connection->First().MaxRead()} : i * 37 * 1024 + i;
        contents.push_back(Pattern(size, i));
        m_dir.CreateFile("there/" + std::to_string(i), contents.back());
    }
    CFd folder(OpenFolder(m_dir.Path("there"), *m_calls), *m_calls);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int thread = 0; thread < 8; ++thread) {
        readers.emplace_back([&, thread] {
            for (std::size_t n = 0; n < contents.size(); ++n) {
                // Each thread starts three files further on (thread 2 at file 6), so the threads
                // open different files at the same moment and each reaches all 24 in turn.
                const std::size_t i = (n + static_cast<std::size_t>(thread) * 3) % contents.size();
                const std::string name = std::to_string(i);
                struct stat st = {};
                CFd file(m_calls->OpenAt(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW, 0), *m_calls);
                // Stat, size and content must all match. Even threads read by offset and odd ones
                // in sequence.
                const bool right = m_calls->FstatAt(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   st.st_size == static_cast<off_t>(contents[i].size()) &&
                                   ReadAll(*m_calls, file.Get(), 100 * 1024, thread % 2 == 0) == contents[i];
                wrong += right ? 0 : 1;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(SftpCallsTest, ThreadsThatWriteSpreadOverSeveralSessionsAndEachFileIsWholeUnderItsName)
{
    m_dir.CreateDir("here");
    CFd folder(OpenFolder(m_dir.Path("here"), *m_calls), *m_calls);
    // Files written open the other sessions, in the background.
    for (int i = 0; i < 64; ++i) {
        CFd written(m_calls->OpenAt(folder.Get(), ("early" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600),
                    *m_calls);
        ASSERT_TRUE(written.IsOpen());
        ASSERT_EQ(written.FlushAndClose(*m_calls), 0);
    }
    // Sessions open in the background, so the count is polled every 20 ms for up to 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_server.SftpSessions() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(m_server.SftpSessions(), 2U) << "no other session was opened";

    // Each thread's requests go in order on its own session, and what one thread placed another sees.
    std::atomic<int> wrong{0};
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 8; ++thread) {
        writers.emplace_back([&, thread] {
            for (int i = 0; i < 6; ++i) {
                const std::string name = std::to_string(thread) + "-" + std::to_string(i);
                // Sizes are thread * 9000 + i * 700 bytes, so thread 0's first file is empty and
                // thread 7's last is 66500 bytes.
                const std::string content =
                    Pattern(static_cast<std::size_t>(thread * 9000 + i * 700), static_cast<unsigned>(thread + i));
                // Each file is written under a dot name and then renamed into place without
                // replacing, as a copy places a finished file.
                CFd file(m_calls->OpenAt(folder.Get(), ("." + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640),
                         *m_calls);
                // Each step runs only if the previous one succeeded, and any failure counts the
                // file as wrong.
                const bool written = file.IsOpen() && WriteAll(*m_calls, file.Get(), content) == 0 &&
                                     file.FlushAndClose(*m_calls) == 0 &&
                                     m_calls->RenameAt(folder.Get(), ("." + name).c_str(), folder.Get(), name.c_str(),
                                                       RENAME_NOREPLACE) == 0;
                wrong += written ? 0 : 1;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(wrong, 0);
    for (int thread = 0; thread < 8; ++thread)
        for (int i = 0; i < 6; ++i) {
            const std::string name = std::to_string(thread) + "-" + std::to_string(i);
            // Each file is read from the drive directly and must equal the pattern made again from
            // its thread and index.
            EXPECT_EQ(ReadWholeFile(m_dir.Path("here/" + name)), Pattern(static_cast<std::size_t>(thread * 9000 + i * 700), static_cast<unsigned>(thread + i)))
                << name;
        }
}

TEST_F(SftpCallsTest, AControlSocketsFolderLeftByAKilledRunIsSweptAwayAndNoOtherOne)
{
    // Left by a killed run: empty and a few minutes old; one that still holds something; one just made.
    const auto made = [](bool old, bool empty) {
        // mkdtemp replaces the X's with a unique suffix and creates the folder.
        char pattern[] = "/tmp/zephyrcask-ssh-XXXXXX";
        const std::string folder = ::mkdtemp(pattern);
        if (!empty)
            ::close(::open((folder + "/s").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        // Both times are set 300 seconds back, for a folder meant to look left over.
        const struct timespec times[2] = {{std::time(nullptr) - 300, 0}, {std::time(nullptr) - 300, 0}};
        if (old)
            ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
        return folder;
    };
    const std::string left = made(true, true);
    const std::string holding = made(true, false);
    const std::string fresh = made(false, true);
    const auto exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };

    // Only the folder that is both old and empty may be removed when a connection is made; the one
    // still holding a file and the one just made must stay.
    const auto sessions = m_server.Connect();
    ASSERT_EQ(sessions->Error(), 0) << sessions->Problem();
    EXPECT_FALSE(exists(left));
    EXPECT_TRUE(exists(holding));
    EXPECT_TRUE(exists(fresh));
    ::unlink((holding + "/s").c_str());
    ::rmdir(holding.c_str());
    ::rmdir(fresh.c_str());
}

// What a stat of name in folder answers, as far as SFTP carries it: a failure's errno, else kind, mode, size
// and time to the second.
std::string StatAnswer(int result, const struct stat& st)
{
    // errno is read here, so this must follow its stat directly.
    return result != 0 ? "error " + ErrnoName(errno) : StatLine(st);
}

TEST_F(SftpCallsTest, AStatAfterAListingAnswersWhatTheDriveHoldsAfterEveryChangeThisSideMakes)
{
    const timespec someTime[2] = {{1500000000, 0}, {1600000000, 0}};
    const struct
    {
        const char* szChange;
        std::function<int(CSystemCalls&, int)> change;
    } changes[] = {
        {"a file made and written", [](CSystemCalls& calls, int folder) {
             CFd made(calls.OpenAt(folder, "new", O_WRONLY | O_CREAT | O_EXCL, 0640), calls);
             return calls.Write(made.Get(), "written", 7) == 7 ? made.Close(calls) : -1;
         }},
        {"a file written", [](CSystemCalls& calls, int folder) {
             CFd file(calls.OpenAt(folder, "a", O_WRONLY, 0), calls);
             // Writes four bytes at offset 3 of "one", giving "onemore" of 7 bytes.
             return calls.Pwrite(file.Get(), "more", 4, 3) == 4 ? file.Close(calls) : -1;
         }},
        {"a file cut short", [](CSystemCalls& calls, int folder) {
             CFd file(calls.OpenAt(folder, "a", O_WRONLY, 0), calls);
             // Cuts a down to 1 byte.
             return calls.Ftruncate(file.Get(), 1);
         }},
        {"a file renamed over another", [](CSystemCalls& calls, int folder) {
             // Replaces b with a, so a then answers ENOENT and b holds a's 3 bytes.
             return calls.RenameAt(folder, "a", folder, "b", 0);
         }},
        {"a folder renamed", [](CSystemCalls& calls, int folder) {
             return calls.RenameAt(folder, "sub", folder, "new", RENAME_NOREPLACE);
         }},
        {"a file removed", [](CSystemCalls& calls, int folder) { return calls.UnlinkAt(folder, "b", 0); }},
        {"a folder removed", [](CSystemCalls& calls, int folder) {
             // inner is removed first, since only an empty folder can be removed.
             return calls.UnlinkAt(folder, "sub/inner", 0) == 0 ? calls.UnlinkAt(folder, "sub", AT_REMOVEDIR) : -1;
         }},
        {"a mode set", [](CSystemCalls& calls, int folder) { return calls.FchmodAt(folder, "a", 0600); }},
        {"times set", [&](CSystemCalls& calls, int folder) { return calls.UtimensAt(folder, "a", someTime); }},
        {"a folder made", [](CSystemCalls& calls, int folder) { return calls.MkdirAt(folder, "new", 0750); }},
        {"a symbolic link made", [](CSystemCalls& calls, int folder) { return calls.SymlinkAt("a", folder, "new"); }},
        {"a hard link made", [](CSystemCalls& calls, int folder) { return calls.LinkAt(folder, "a", folder, "new", 0); }},
    };
    int index = 0;
    for (const auto& tried : changes) {
        const std::string caseName = "case" + std::to_string(index++);
        // Each change gets a fresh folder holding a of 3 bytes, b of 4 and sub/inner, all with one
        // old modification time, so earlier changes cannot affect it.
        const std::string folderPath = m_dir.CreateDir(caseName);
        m_dir.CreateFile(caseName + "/a", "one", 1400000000);
        m_dir.CreateFile(caseName + "/b", "two!", 1400000000);
        m_dir.CreateFile(caseName + "/sub/inner", "three", 1400000000);
        CFd folder(OpenFolder(folderPath, *m_calls), *m_calls);
        // The folder is listed before the change, so every stat after the change follows a listing
        // of the folder as it was.
        ASSERT_EQ(m_calls->ForEachName(folder.Get(), [](const char*) {}), 0);
        ASSERT_EQ(tried.change(*m_calls, folder.Get()), 0) << tried.szChange << ": " << ErrnoName(errno);
        // new is included so that whatever a change created shows, as well as what it removed or
        // left.
        for (const char* name : {"a", "b", "sub", "new"}) {
            struct stat remote = {};
            const int answered = m_calls->FstatAt(folder.Get(), name, &remote, AT_SYMLINK_NOFOLLOW);
            const std::string remoteAnswer = StatAnswer(answered, remote);
            struct stat local = {};
            const int held = ::lstat((folderPath + "/" + name).c_str(), &local);
            // The answer over SFTP must match lstat on the drive: kind, mode, size and
            // whole-second time, or else the same errno name.
            EXPECT_EQ(remoteAnswer, StatAnswer(held, local)) << tried.szChange << ", then a stat of " << name;
        }
    }
}

} // namespace
