/*
 * Writes and reads the record of one versioned backup run as tab-separated lines, each starting
 * with a tag and holding escaped paths. Start opens the file for appending and keeps the calls,
 * and it must come before any Add or End. Each Add appends one line under the mutex, and End
 * appends the end line, flushes the file to disk and closes it. The static Read streams the file
 * in 64 KiB pieces: ParseWholeLines hands each line that has its break to ParseLine and leaves a
 * torn tail unread. MarkFolded and MarkDropped add lines to an ended record through Amend.
 */
#include "engine/CVersionRecord.h"

#include <cstdio>
#include <fcntl.h>

#include "engine/LineFields.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kCreated = "created";
constexpr const char* kSetAside = "aside";
constexpr const char* kAttributes = "attributes";

std::string TimeText(const timespec& time)
{
    // Nanoseconds are written without zero padding, so {5, 7} becomes "5.7". ParseTime reads the
    // "7" back as 7 nanoseconds, not as a fraction, so the value round-trips.
    return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
}

bool ParseTime(const std::string& text, timespec* time)
{
    long long seconds = 0;
    long nanoseconds = 0;
    char end = 0;
    // The trailing %c makes sscanf return 3 when anything follows the number, so "5.7x" is
    // rejected while "5.7" gives 2. Nanoseconds outside 0 to 999999999 are refused as well.
    if (std::sscanf(text.c_str(), "%lld.%ld%c", &seconds, &nanoseconds, &end) != 2 || nanoseconds < 0 ||
        nanoseconds >= 1000000000)
        return false;
    *time = {static_cast<time_t>(seconds), nanoseconds};
    return true;
}

bool ParseAttributes(const std::vector<std::string>& fields, CVersionRecord::CAttributes* attributes)
{
    unsigned long mode = 0;
    unsigned long uid = 0;
    unsigned long gid = 0;
    char end = 0;
    // An attributes line has exactly seven fields: tag, path, octal mode, uid, gid, atime and
    // mtime. Each number uses the same %c check as ParseTime, so a field with trailing text fails
    // the whole line.
    if (fields.size() != 7 || !UnescapeField(fields[1], &attributes->strPath) ||
        std::sscanf(fields[2].c_str(), "%lo%c", &mode, &end) != 1 ||
        std::sscanf(fields[3].c_str(), "%lu%c", &uid, &end) != 1 ||
        std::sscanf(fields[4].c_str(), "%lu%c", &gid, &end) != 1 || !ParseTime(fields[5], &attributes->atime) ||
        !ParseTime(fields[6], &attributes->mtime))
        return false;
    // Nothing is narrowed until every field has parsed; a rejected line may still leave a partly
    // filled attributes.
    attributes->nMode = static_cast<mode_t>(mode);
    attributes->nUid = static_cast<uid_t>(uid);
    attributes->nGid = static_cast<gid_t>(gid);
    return true;
}
constexpr const char* kEnd = "end";
constexpr const char* kSucceeded = "ok";
constexpr const char* kFolded = "folded";
constexpr const char* kDropped = "dropped";

} // namespace

int CVersionRecord::Start(CSystemCalls& calls, int folderFd, const std::string& name)
{
    m_pCalls = &calls;
    m_file.Reset(calls.OpenAt(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600), calls);
    // A failed OpenAt leaves its errno to report.
    return m_file.IsOpen() ? 0 : errno;
}

int CVersionRecord::AddCreated(const std::string& relative)
{
    return Append(std::string(kCreated) + "\t" + EscapeField(relative) + "\n");
}

int CVersionRecord::AddSetAside(const std::string& relative)
{
    return Append(std::string(kSetAside) + "\t" + EscapeField(relative) + "\n");
}

int CVersionRecord::AddAttributes(const std::string& relative, const struct stat& before)
{
    char mode[16];
    // The full st_mode, type bits included, is written in octal, so a regular file with 0644
    // becomes "100644" and is read back with %lo.
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(before.st_mode));
    return Append(std::string(kAttributes) + "\t" + EscapeField(relative) + "\t" + mode + "\t" +
                  std::to_string(before.st_uid) + "\t" + std::to_string(before.st_gid) + "\t" +
                  TimeText(before.st_atim) + "\t" + TimeText(before.st_mtim) + "\n");
}

int CVersionRecord::End(bool succeeded)
{
    if (const int error = Append(std::string(kEnd) + "\t" + (succeeded ? kSucceeded : "failed") + "\n"); error != 0)
        return error;
    // The end line is written before the flush, so a record that says it ended has that line on
    // disk once End returns 0.
    if (m_pCalls->Fsync(m_file.Get()) != 0)
        return errno;
    return m_file.Close(*m_pCalls);
}

int CVersionRecord::Append(const std::string& line)
{
    // One write per line, on a file opened for appending: a kill leaves whole lines and at most one torn
    // one at the end, which Parse passes over.
    const std::lock_guard lock(m_mutex);
    return WriteAll(*m_pCalls, m_file.Get(), line);
}

CVersionRecord::CContent CVersionRecord::Parse(const std::string& text)
{
    CContent content;
    // The offset of the unended rest is dropped here, so a final line without its break adds
    // nothing.
    ParseWholeLines(text, &content, EParts::Whole); // a last line without its end was torn by a kill
    return content;
}

std::size_t CVersionRecord::ParseWholeLines(std::string_view text, CContent* content, EParts parts)
{
    std::size_t start = 0;
    // For "a\nb" the line "a" is parsed and 2 is returned, leaving "b" unread.
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        ParseLine(text.substr(start, end - start), content, parts);
    return start;
}

void CVersionRecord::ParseLine(std::string_view line, CContent* content, EParts parts)
{
    const std::vector<std::string> fields = SplitFields(std::string(line));
    std::string relative;
    // Created lines are skipped under WithoutCreated, and every other tag is kept. A line with an
    // unknown tag or the wrong field count adds nothing.
    if (fields.size() == 2 && fields[0] == kCreated) {
        if (parts == EParts::Whole && UnescapeField(fields[1], &relative))
            content->created.push_back(std::move(relative));
    } else if (fields.size() == 2 && fields[0] == kSetAside && UnescapeField(fields[1], &relative)) {
        content->setAside.push_back(std::move(relative));
    } else if (CAttributes attributes; !fields.empty() && fields[0] == kAttributes && ParseAttributes(fields, &attributes)) {
        content->attributes.push_back(std::move(attributes));
    } else if (fields.size() == 2 && fields[0] == kEnd) {
        content->bEnded = true;
        // Any end word other than "ok" counts as failed.
        content->bSucceeded = fields[1] == kSucceeded;
    } else if (fields.size() == 2 && fields[0] == kDropped && UnescapeField(fields[1], &relative)) {
        content->dropped.push_back(std::move(relative));
    } else if (fields.size() == 1 && fields[0] == kFolded) {
        content->bFolded = true;
    }
}

int CVersionRecord::MarkFolded(CSystemCalls& calls, int folderFd, const std::string& name)
{
    return Amend(calls, folderFd, name, std::string(kFolded) + "\n");
}

int CVersionRecord::MarkDropped(CSystemCalls& calls, int folderFd, const std::string& name,
                                const std::vector<std::string>& paths)
{
    std::string lines;
    for (const std::string& path : paths)
        lines += std::string(kDropped) + "\t" + EscapeField(path) + "\n";
    return Amend(calls, folderFd, name, lines);
}

int CVersionRecord::Amend(CSystemCalls& calls, int folderFd, const std::string& name, const std::string& lines)
{
    // Lines appended to an ended record: a kill leaves whole lines and at most one torn one at the end,
    // which is ended first here so that it never swallows the line after it.
    const CFd file(calls.OpenAt(folderFd, name.c_str(), O_RDWR | O_APPEND | O_CLOEXEC, 0), calls);
    if (!file.IsOpen())
        return errno;
    struct stat st = {};
    char last = '\n';
    // last starts as a line break, so an empty file gets no extra break. Otherwise only the final
    // byte is read.
    if (calls.Fstat(file.Get(), &st) != 0 || (st.st_size > 0 && calls.Pread(file.Get(), &last, 1, st.st_size - 1) != 1))
        return errno;
    // If the file ends in a torn line, a break is written first so the new lines start on lines of
    // their own.
    if (const int error = WriteAll(calls, file.Get(), last == '\n' ? lines : "\n" + lines); error != 0)
        return error;
    return calls.Fsync(file.Get()) == 0 ? 0 : errno;
}

int CVersionRecord::Read(CSystemCalls& calls, int folderFd, const std::string& name, CContent* content,
                         EParts parts)
{
    const CFd file(calls.OpenAt(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC, 0), calls);
    if (!file.IsOpen())
        return errno;
    *content = {};
    std::string pending; // the start of a line whose end is still to be read
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = calls.Read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0; // what is left in pending was torn by a kill: never read
        pending.append(buffer, static_cast<std::size_t>(got));
        // Only the unended tail stays in pending, so memory holds at most one partial line plus
        // one buffer, never the whole text.
        pending.erase(0, ParseWholeLines(pending, content, parts));
    }
}
