// How an entry goes into the trash, so that at every instant a kill can hit, the entry is either still
// in its place, or in files/X with its info file info/X.trashinfo:
//
//   1. the info text is written to T, a temporary name of ours in info/ (".zc-trash-RUN-N");
//   2. info/X.trashinfo is claimed as a second name of T (linkat, which fails on a name taken: next X);
//   3. the entry is renamed to files/X, never over anything (RENAME_NOREPLACE; on a name taken,
//      info/X.trashinfo goes again and the next X is tried);
//   4. T is removed.
//
// So info/X.trashinfo only ever exists before files/X while T, a name of a recorded session, is a second
// name of it. A session that first opens a trash repairs what ended sessions left (CRunTempNames tells
// them): each T with a second name X.trashinfo whose files/X is missing was killed between 2 and 3, and
// that info file goes; an entry that reached files/X keeps its info file; then T goes. Nothing else is
// ever removed. On a file system without hard links (FAT, exFAT) T is renamed to X.trashinfo in step 2
// instead: there a kill between 2 and 3 leaves an info file without its entry, which file managers pass
// over and no session can tell from someone else's.
//
// Nothing is synced entry by entry: the order above protects against a kill, and a power cut is covered
// once per batch (a syncfs of the trash's file system, which also writes the info files' text) and at
// Flush. A batch is a few hundred entries and at least a second: on a disk one sync costs more than
// trashing a few hundred entries does.
#include "platform/CTrashFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include "platform/CRunTempNames.h"
#include "platform/DiskUse.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/MountTable.h"
#include "platform/CSystemCalls.h"
#include "platform/TrashInfo.h"

namespace {

// A batch, ended by a sync of the trash: at least this many entries over at least this long.
constexpr int kBatchEntries = 256;
constexpr std::chrono::seconds kBatchSpan{1};
// Names tried for one entry, further and further apart, before the trash counts as full.
constexpr int kMostAttempts = 48;

CFd OpenPart(CSystemCalls& calls, int trashFd, const char* name, std::uint64_t mountId)
{
    CFd part = OpenOrMakeFolder(calls, trashFd, name);
    std::uint64_t on = 0;
    if (!part.IsOpen() || MountIdAt(part.Get(), "", AT_EMPTY_PATH, &on) != 0 || on != mountId)
        return CFd();
    return part;
}

std::string ReadFileAt(int dirFd, const char* name)
{
    const CFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string text;
    char buffer[16384];
    for (ssize_t got = 0; fd.IsOpen() && (got = ::read(fd.Get(), buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Each name in the folder dirFd, read through a descriptor of its own: dirFd is shared and may have been
// read to its end before.
void ForEachNameIn(int dirFd, const std::function<void(const char*)>& visit)
{
    const CFd listing(OpenFolderAt(dirFd, "."));
    if (listing.IsOpen())
        ForEachFolderName(listing.Get(), visit);
}

bool IsMissingAt(int dirFd, const std::string& name)
{
    struct stat st = {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

} // namespace

CTrashFolder::CTrashFolder(CSystemCalls& calls, CTrashPlace place, std::uint64_t mountId, CRunTempNames& temps)
    : m_calls(calls), m_place(std::move(place)), m_temps(temps)
{
    CFd files = OpenPart(m_calls, m_place.trash.Get(), "files", mountId);
    CFd info = OpenPart(m_calls, m_place.trash.Get(), "info", mountId);
    if (files.IsOpen() && info.IsOpen()) {
        m_files = std::move(files);
        m_info = std::move(info);
    }
}

std::string CTrashFolder::PathInInfo(const std::string& original) const
{
    const std::string& top = m_place.strTop;
    const bool below = top.size() > 1 && original.size() > top.size() + 1 &&
                       original.compare(0, top.size(), top) == 0 && original[top.size()] == '/';
    return below ? original.substr(top.size() + 1) : original;
}

bool CTrashFolder::IsGuarded(const struct stat& st) const
{
    return std::find(m_place.guarded.begin(), m_place.guarded.end(), std::make_pair(st.st_dev, st.st_ino)) !=
           m_place.guarded.end();
}

int CTrashFolder::Move(int dirFd, const std::string& name, bool isFolder, const std::string& wanted,
                       const std::string& info, std::string* trashName)
{
    const std::string temp = m_temps.Next();
    if (const int error = WriteTemp(temp, info); error != 0)
        return error;
    bool removeTemp = true;
    const int error = PutInTrash(dirFd, name, wanted, temp, trashName, &removeTemp);
    if (removeTemp && m_calls.UnlinkAt(m_info.Get(), temp.c_str(), 0) != 0)
        m_temps.LeftOneBehind();
    if (error == 0)
        Moved(*trashName, isFolder);
    return error;
}

int CTrashFolder::WriteTemp(const std::string& temp, const std::string& info)
{
    CFd fd(m_calls.OpenAt(m_info.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen())
        return errno;
    int error = WriteAll(m_calls, fd.Get(), info);
    if (const int closed = fd.Close(m_calls); error == 0)
        error = closed;
    if (error != 0 && m_calls.UnlinkAt(m_info.Get(), temp.c_str(), 0) != 0)
        m_temps.LeftOneBehind();
    return error;
}

int CTrashFolder::PutInTrash(int dirFd, const std::string& name, const std::string& wanted, const std::string& temp,
                             std::string* trashName, bool* removeTemp)
{
    std::uint64_t attempt = FirstAttempt(wanted);
    for (std::uint64_t tries = 0, step = 1; tries < kMostAttempts; ++tries, attempt += step, step *= 2) {
        const std::string candidate = TrashEntryName(wanted, attempt);
        const std::string infoName = candidate + kTrashInfoSuffix;
        // An entry someone left in files/ without its info file keeps its name too.
        struct stat st = {};
        if (::fstatat(m_files.Get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return errno;
        if (const int claimed = Claim(temp, infoName, removeTemp); claimed != 0) {
            if (claimed == EEXIST)
                continue;
            return claimed;
        }
        const int moved = RenameNoReplaceAt(m_calls, dirFd, name.c_str(), m_files.Get(), candidate.c_str());
        if (moved == 0) {
            Remember(wanted, attempt);
            *trashName = candidate;
            return 0;
        }
        const int undone = Unclaim(temp, infoName, removeTemp);
        if (moved != EEXIST)
            return moved;
        if (undone != 0)
            return undone;
    }
    return EEXIST;
}

int CTrashFolder::Claim(const std::string& temp, const std::string& infoName, bool* removeTemp)
{
    if (m_bHardLinks) {
        if (m_calls.LinkAt(m_info.Get(), temp.c_str(), m_info.Get(), infoName.c_str(), 0) == 0)
            return 0;
        if (errno != EPERM && errno != EOPNOTSUPP)
            return errno;
        m_bHardLinks = false;
    }
    if (const int error = RenameNoReplaceAt(m_calls, m_info.Get(), temp.c_str(), m_info.Get(), infoName.c_str()); error != 0)
        return error;
    *removeTemp = false;
    return 0;
}

int CTrashFolder::Unclaim(const std::string& temp, const std::string& infoName, bool* removeTemp)
{
    if (*removeTemp) {
        if (m_calls.UnlinkAt(m_info.Get(), infoName.c_str(), 0) == 0)
            return 0;
        // The temporary name stays as the second name of that info file, for a later session to find.
        const int error = errno;
        *removeTemp = false;
        m_temps.LeftOneBehind();
        return error;
    }
    // The info file goes back under its temporary name, for the next name to be tried.
    if (m_calls.RenameAt(m_info.Get(), infoName.c_str(), m_info.Get(), temp.c_str(), 0) == 0) {
        *removeTemp = true;
        return 0;
    }
    const int error = errno;
    m_calls.UnlinkAt(m_info.Get(), infoName.c_str(), 0);
    return error;
}

std::uint64_t CTrashFolder::FirstAttempt(const std::string& wanted)
{
    const std::lock_guard lock(m_lock);
    const auto found = m_nextAttempt.find(wanted);
    return found == m_nextAttempt.end() ? 1 : found->second++;
}

void CTrashFolder::Remember(const std::string& wanted, std::uint64_t attempt)
{
    // Most names are free at once; only those that were not are worth remembering.
    if (attempt == 1)
        return;
    const std::lock_guard lock(m_lock);
    std::uint64_t& next = m_nextAttempt[wanted];
    next = std::max(next, attempt + 1);
}

void CTrashFolder::Moved(const std::string& trashName, bool isFolder)
{
    struct stat info = {};
    std::string line;
    if (isFolder && ::fstatat(m_info.Get(), (trashName + kTrashInfoSuffix).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        line = DirectorySizesLine(DiskUseAt(m_files.Get(), trashName), info.st_mtim.tv_sec, trashName);
    const auto now = std::chrono::steady_clock::now();
    bool batchDone = false;
    {
        const std::lock_guard lock(m_lock);
        m_strSizeLines += line;
        if (m_nUnflushed++ == 0)
            m_batchStart = now;
        batchDone = m_nUnflushed >= kBatchEntries && now - m_batchStart >= kBatchSpan;
    }
    if (batchDone)
        Flush();
}

int CTrashFolder::Flush()
{
    std::string lines;
    {
        const std::lock_guard lock(m_lock);
        if (m_nUnflushed == 0)
            return 0;
        lines.swap(m_strSizeLines);
        m_nUnflushed = 0;
    }
    const std::lock_guard flushing(m_flushLock);
    if (!lines.empty())
        WriteSizes(lines);
    return ::syncfs(m_info.Get()) == 0 ? 0 : errno;
}

void CTrashFolder::WriteSizes(const std::string& lines)
{
    // Replaced whole, as the layout asks, so that a file manager never reads half of it. It is only a
    // cache: when it cannot be written, a file manager counts the folder itself.
    const std::string temp = m_temps.Next();
    CFd fd(m_calls.OpenAt(m_info.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen())
        return;
    const bool written = WriteAll(m_calls, fd.Get(), ReadFileAt(m_place.trash.Get(), "directorysizes") + lines) == 0;
    if (fd.Close(m_calls) == 0 && written &&
        m_calls.RenameAt(m_info.Get(), temp.c_str(), m_place.trash.Get(), "directorysizes", 0) == 0)
        return;
    if (m_calls.UnlinkAt(m_info.Get(), temp.c_str(), 0) != 0)
        m_temps.LeftOneBehind();
}

void CTrashFolder::Repair()
{
    std::vector<std::string> leftovers;
    ForEachNameIn(m_info.Get(), [this, &leftovers](const char* name) {
        if (m_temps.IsLeftover(name))
            leftovers.emplace_back(name);
    });
    std::set<ino_t> claimedBy;
    for (const std::string& name : leftovers) {
        struct stat st = {};
        if (::fstatat(m_info.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink > 1)
            claimedBy.insert(st.st_ino);
    }
    if (!claimedBy.empty())
        RemoveOrphansOf(claimedBy);
    for (const std::string& name : leftovers)
        m_calls.UnlinkAt(m_info.Get(), name.c_str(), 0);
}

void CTrashFolder::RemoveOrphansOf(const std::set<ino_t>& claimedBy)
{
    const std::size_t suffixLength = std::strlen(kTrashInfoSuffix);
    std::vector<std::string> orphans;
    ForEachNameIn(m_info.Get(), [&](const char* name) {
        const std::string infoName = name;
        struct stat st = {};
        if (infoName.size() <= suffixLength ||
            infoName.compare(infoName.size() - suffixLength, suffixLength, kTrashInfoSuffix) != 0 ||
            ::fstatat(m_info.Get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || claimedBy.count(st.st_ino) == 0)
            return;
        if (IsMissingAt(m_files.Get(), infoName.substr(0, infoName.size() - suffixLength)))
            orphans.push_back(infoName);
    });
    for (const std::string& orphan : orphans)
        m_calls.UnlinkAt(m_info.Get(), orphan.c_str(), 0);
}
