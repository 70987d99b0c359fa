/*
 * Keeps, per copied entry, what its original had as stat fields, and a link's target, in one text
 * file beside the copy. That file has a header line, then one tab-separated line of nine fields
 * per entry. Load reads it whole and skips any damaged line, while Add fills the map from several
 * threads under the lock. Save writes all of it in one go through FileText. Apply and
 * ApplyIdentity lay a record over a stat the drive gave, but only after FittingRecord finds that
 * the record still fits.
 */
#include "engine/EntryRecords.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/CopyDrive.h"
#include "engine/LineFields.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"

namespace {

constexpr const char* kHeader = "zephyrcask entries 1";

// Seconds, a dot, then nanoseconds padded to nine digits. For example {5, 42} gives "5.000000042",
// which ParseTime reads back as 5 and 42.
std::string TimeText(const timespec& time)
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(time.tv_sec), static_cast<long>(time.tv_nsec));
    return text;
}

bool ParseTime(const std::string& text, timespec* time)
{
    long long seconds = 0;
    long nanoseconds = 0;
    char dot = 0;
    std::istringstream in(text);
    // The nanoseconds must lie in [0, 1e9), so that a value read back is a valid timespec.
    if (!(in >> seconds >> dot >> nanoseconds) || dot != '.' || nanoseconds < 0 || nanoseconds >= 1'000'000'000)
        return false;
    time->tv_sec = static_cast<time_t>(seconds);
    time->tv_nsec = nanoseconds;
    return true;
}

// "device:inode:names" of a file of several names, or nothing.
bool ParseNames(const std::string& text, CEntryRecords::CRecord* record)
{
    if (text.empty())
        return true;
    unsigned long long device = 0, inode = 0, names = 0;
    char first = 0, second = 0;
    std::istringstream in(text);
    // Fewer than two names is refused because NamesText writes nothing then. "2049:131:3" gives
    // device 2049, inode 131 and 3 names.
    if (!(in >> device >> first >> inode >> second >> names) || first != ':' || second != ':' || names < 2)
        return false;
    record->device = static_cast<dev_t>(device);
    record->inode = static_cast<ino_t>(inode);
    record->nNames = static_cast<nlink_t>(names);
    return true;
}

std::string NamesText(const CEntryRecords::CRecord& record)
{
    if (record.nNames < 2)
        return {};
    return std::to_string(record.device) + ":" + std::to_string(record.inode) + ":" + std::to_string(record.nNames);
}

std::int64_t Nanoseconds(const timespec& time)
{
    // Brings a time to one count so that FittingRecord can compare the copy's time with the
    // recorded one against the drive's step.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::string CEntryRecords::FileOf(const std::string& toPath)
{
    return JoinPath(RecordsFolderOf(toPath), "entries");
}

CEntryRecords::CEntryRecords(CEntryRecords&& other) noexcept : m_records(other.TakeAll()) {}

CEntryRecords& CEntryRecords::operator=(CEntryRecords&& other) noexcept
{
    // The other's records are taken under its own lock before ours is held, so the two locks are
    // never held together.
    CRecordMap records = other.TakeAll();
    const CMutexLock lock(m_lock);
    m_records = std::move(records);
    return *this;
}

CEntryRecords::CRecordMap CEntryRecords::TakeAll()
{
    const CMutexLock lock(m_lock);
    return std::move(m_records);
}

CEntryRecords CEntryRecords::Load(CSystemCalls& calls, const std::string& toPath)
{
    CRecordMap records;
    std::string text;
    // A missing or unreadable file, like a wrong header below, leads to no records, and every
    // entry is then read as the drive has it.
    if (ReadWholeFileAt(calls, FileOf(toPath), &text) != 0)
        return {};
    std::istringstream file(text);
    std::string line;
    if (!std::getline(file, line) || line != kHeader)
        return {};
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = SplitFields(line);
        // The fields are relative path, octal mode, uid, gid, mtime, atime, size, link target and
        // names.
        if (fields.size() != 9)
            continue; // a damaged line costs its entry's record, never the others
        std::string relative;
        CRecord record;
        char* end = nullptr;
        record.mode = static_cast<mode_t>(std::strtoul(fields[1].c_str(), &end, 8));
        // The mode must use up its whole field. uid, gid and size are taken as strtoul and strtoll
        // read them, with no such check.
        const bool modeRead = end != fields[1].c_str() && *end == '\0';
        record.uid = static_cast<uid_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
        record.gid = static_cast<gid_t>(std::strtoul(fields[3].c_str(), nullptr, 10));
        record.nSize = std::strtoll(fields[6].c_str(), nullptr, 10);
        if (!modeRead || !UnescapeField(fields[0], &relative) || !ParseTime(fields[4], &record.mtime) ||
            !ParseTime(fields[5], &record.atime) || !UnescapeField(fields[7], &record.strLinkTarget) ||
            !ParseNames(fields[8], &record))
            continue;
        // A later line for the same path replaces an earlier one.
        records[relative] = std::move(record);
    }
    return CEntryRecords(std::move(records));
}

void CEntryRecords::Add(const std::string& relative, const struct stat& original, const std::string& linkTarget)
{
    CRecord record;
    record.mode = original.st_mode;
    record.uid = original.st_uid;
    record.gid = original.st_gid;
    record.atime = original.st_atim;
    record.mtime = original.st_mtim;
    record.nSize = S_ISLNK(original.st_mode) ? static_cast<std::int64_t>(linkTarget.size()) : original.st_size;
    record.strLinkTarget = linkTarget;
    // Only a regular file with more than one link gets an identity, which leaves these fields zero
    // for all else.
    if (S_ISREG(original.st_mode) && original.st_nlink > 1) {
        record.device = original.st_dev;
        record.inode = original.st_ino;
        record.nNames = original.st_nlink;
    }
    const CMutexLock lock(m_lock);
    m_records[relative] = std::move(record);
}

void CEntryRecords::KeepUnrecorded(const CEntryRecords& previous)
{
    const CMutexLock theirs(previous.m_lock);
    // Previous's lock is taken first, then ours. emplace leaves any record we already have
    // untouched.
    const CMutexLock ours(m_lock);
    for (const auto& [relative, record] : previous.m_records)
        m_records.emplace(relative, record);
}

std::string CEntryRecords::FileText() const
{
    std::string text = std::string(kHeader) + "\n";
    const CMutexLock lock(m_lock);
    for (const auto& [relative, record] : m_records) {
        char numbers[96];
        // The mode is written in octal to match Load's base-8 strtoul.
        std::snprintf(numbers, sizeof numbers, "\t%o\t%u\t%u\t", static_cast<unsigned>(record.mode),
                      static_cast<unsigned>(record.uid), static_cast<unsigned>(record.gid));
        // The order of fields must stay the one Load expects. Lines follow the map's unordered
        // order.
        text += EscapeField(relative) + numbers + TimeText(record.mtime) + "\t" + TimeText(record.atime) + "\t" +
                std::to_string(record.nSize) + "\t" + EscapeField(record.strLinkTarget) + "\t" + NamesText(record) + "\n";
    }
    return text;
}

int CEntryRecords::Save(CSystemCalls& calls, const std::string& toPath) const
{
    const std::string path = FileOf(toPath);
    // The records folder is made first, since CAtomicFile writes its file inside it.
    if (const int error = CreateFolderPath(ParentFolder(path), 0777, calls); error != 0)
        return error;
    try {
        CAtomicFile file(path, calls);
        file.Write(FileText());
        file.Commit();
    } catch (const CFileError& error) {
        // A file error that carries no errno is reported as EIO, so that a failure never returns
        // 0.
        return error.SystemError() != 0 ? error.SystemError() : EIO;
    } catch (const CDataFileError&) {
        return EIO;
    }
    return 0;
}

bool CEntryRecords::empty() const
{
    const CMutexLock lock(m_lock);
    return m_records.empty();
}

const CEntryRecords::CRecord* CEntryRecords::FittingRecord(const std::string& relative, const struct stat& st,
                                                           std::int64_t timeStepNs) const
{
    const auto found = m_records.find(relative);
    if (found == m_records.end())
        return nullptr;
    const CRecord& record = found->second;
    // A folder record never fits a non-folder, and the reverse.
    if (S_ISDIR(record.mode) != S_ISDIR(st.st_mode))
        return nullptr;
    // A link stands in as a file holding its target; a file must still be the one recorded.
    const bool isLink = S_ISLNK(record.mode) && S_ISREG(st.st_mode);
    if (!S_ISDIR(record.mode)) {
        // A folder's size and time are not compared. Anything else must match in kind (a link may
        // show as a regular file), in size, and in mtime within timeStepNs. With a 2 s step, a
        // record of 10.5 s fits a drive time of 12.0 s, since 1.5e9 ns is not more than 2e9.
        if ((!isLink && (st.st_mode & S_IFMT) != (record.mode & S_IFMT)) || st.st_size != record.nSize ||
            std::llabs(Nanoseconds(st.st_mtim) - Nanoseconds(record.mtime)) > timeStepNs)
            return nullptr;
    }
    return &record;
}

bool CEntryRecords::ApplyIdentity(const std::string& relative, struct stat* st, std::int64_t timeStepNs) const
{
    const CMutexLock lock(m_lock);
    const CRecord* record = FittingRecord(relative, *st, timeStepNs);
    // Only a regular-file record with at least two names has an identity to give.
    if (record == nullptr || record->nNames < 2 || !S_ISREG(record->mode))
        return false;
    st->st_dev = record->device;
    st->st_ino = record->inode;
    st->st_nlink = record->nNames;
    return true;
}

bool CEntryRecords::Apply(const std::string& relative, struct stat* st, std::string* linkTarget,
                          std::int64_t timeStepNs) const
{
    const CMutexLock lock(m_lock);
    const CRecord* found = FittingRecord(relative, *st, timeStepNs);
    if (found == nullptr)
        return false;
    const CRecord& record = *found;
    // This is worked out before st_mode is overwritten, because it needs the drive's kind.
    const bool isLink = S_ISLNK(record.mode) && S_ISREG(st->st_mode);
    st->st_mode = record.mode;
    st->st_uid = record.uid;
    st->st_gid = record.gid;
    st->st_atim = record.atime;
    st->st_mtim = record.mtime;
    if (isLink)
        st->st_size = record.nSize;
    if (S_ISLNK(record.mode) && linkTarget != nullptr)
        *linkTarget = record.strLinkTarget;
    // This tests st_mode after it took the record's mode, so only a regular-file record gives its
    // identity.
    if (record.nNames > 1 && S_ISREG(st->st_mode)) {
        st->st_dev = record.device;
        st->st_ino = record.inode;
        st->st_nlink = record.nNames;
    }
    return true;
}
