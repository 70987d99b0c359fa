/*
 * Compares what lstat and readlink tell of an entry and its copy, adding a difference with an
 * "original / copy" detail for each attribute that differs, formatted by the helpers here.
 */
#include "engine/EntryCompare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/sysmacros.h>

#include "platform/Folders.h"

namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISREG(mode))
        return "file";
    if (S_ISLNK(mode))
        return "link";
    return "special file";
}

std::string Octal(mode_t mode)
{
    char text[16];
    // Keeps the permission, set-id and sticky bits, padded to four digits: 0100644 gives "0644",
    // 04755 gives "4755".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string Owner(const struct stat& st)
{
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

std::string Device(const struct stat& st)
{
    return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

// In UTC to the nanosecond, so that the text does not depend on the machine's time zone.
std::string TimeText(const timespec& time)
{
    const std::time_t seconds = time.tv_sec;
    std::tm utc = {};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    // Appends the nanoseconds after the seconds strftime wrote, padded to nine digits: 5 ns gives
    // ".000000005".
    std::snprintf(text + length, sizeof text - length, ".%09ld", static_cast<long>(time.tv_nsec));
    return text;
}

// A file system that keeps whole seconds stores no nanoseconds, and one formatted for Windows keeps
// steps of up to 2 seconds: only what both keep is compared.
bool IsSameTime(const timespec& a, const timespec& b, std::int64_t stepNs)
{
    // With a coarse step, times within one step either way match: with a 2 s step, 10.0 s and 11.5
    // s are 1.5e9 ns apart and count as the same.
    if (stepNs > 1) {
        const std::int64_t difference =
            (static_cast<std::int64_t>(a.tv_sec) - b.tv_sec) * 1'000'000'000 + (a.tv_nsec - b.tv_nsec);
        return std::llabs(difference) <= stepNs;
    }
    // Otherwise seconds must agree, and a zero nanosecond part on either side counts as a
    // whole-second time that matches.
    return a.tv_sec == b.tv_sec && (a.tv_nsec == b.tv_nsec || a.tv_nsec == 0 || b.tv_nsec == 0);
}

} // namespace

bool CompareEntries(const CEntryRef& original, const struct stat& a, const CEntryRef& copy, const struct stat& b,
                    const std::string& path, std::vector<CDifference>& differences, const std::string* copyLinkTarget,
                    std::int64_t timeStepNs)
{
    const auto add = [&](const char* what, const std::string& detail) { differences.push_back({what, path, detail}); };
    // Entries of different kinds are not compared further, and false tells the caller not to
    // compare their contents.
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) {
        add("kind", std::string(KindOf(a.st_mode)) + " / " + KindOf(b.st_mode));
        return false;
    }
    if (S_ISREG(a.st_mode) && a.st_size != b.st_size)
        add("size", std::to_string(a.st_size) + " / " + std::to_string(b.st_size));
    if (!S_ISLNK(a.st_mode) && (a.st_mode & 07777) != (b.st_mode & 07777))
        add("mode", Octal(a.st_mode) + " / " + Octal(b.st_mode));
    if (a.st_uid != b.st_uid || a.st_gid != b.st_gid)
        add("owner", Owner(a) + " / " + Owner(b));
    if (!IsSameTime(a.st_mtim, b.st_mtim, timeStepNs))
        add("time", TimeText(a.st_mtim) + " / " + TimeText(b.st_mtim) + " UTC");
    if ((S_ISCHR(a.st_mode) || S_ISBLK(a.st_mode)) && a.st_rdev != b.st_rdev)
        add("device", Device(a) + " / " + Device(b));
    if (S_ISLNK(a.st_mode)) {
        int errorA = 0;
        int errorB = 0;
        const std::string targetA = ReadLinkAt(original.nDirFd, original.pszName, &errorA, original.Calls());
        // A target given for the copy is used as it is, so errorB stays 0 and only the original's
        // read can fail.
        const std::string targetB =
            copyLinkTarget != nullptr ? *copyLinkTarget : ReadLinkAt(copy.nDirFd, copy.pszName, &errorB, copy.Calls());
        if (errorA != 0 || errorB != 0)
            add("unreadable", std::strerror(errorA != 0 ? errorA : errorB));
        else if (targetA != targetB)
            add("link", targetA + " / " + targetB);
    }
    // True even when other differences were added: the kinds match, so contents can still be
    // compared.
    return true;
}
