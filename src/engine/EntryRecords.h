#pragma once

#include <cstdint>
#include <string>

#include "platform/CSystemCalls.h"
#include <sys/stat.h>
#include <unordered_map>

#include "platform/ThreadSafety.h"

// What a copy on a drive that cannot hold everything (FAT, exFAT, NTFS) keeps beside it, in the folder of
// ours in its destination folder: each entry's kind, mode, owner, times and size as the original had
// them, and a link's target (the drive holds a small file with the target in the link's place). A
// restore, a plan and verify read the copy through them, so that a restore from a stick gives back
// 0600, 0700, links and exact times.
//
// The names of a file that has several are copied apart on a drive without hard links; their records
// keep the original's identity, so that a restore links them again.
//
// A record is believed only while it fits what the drive holds: the same size and the time the drive
// keeps for it. A copy changed since, by another program or by a run that failed before it wrote the
// records, is read as the drive has it.
class CEntryRecords
{
public:
    CEntryRecords() = default;
    CEntryRecords(CEntryRecords&& other) noexcept;
    CEntryRecords& operator=(CEntryRecords&& other) noexcept;

    struct CRecord
    {
        mode_t mode = 0; // with the type bits
        uid_t uid = 0;
        gid_t gid = 0;
        timespec atime = {};
        timespec mtime = {};
        std::int64_t nSize = 0; // of the entry the drive holds: a link's stands-in file holds its target
        std::string strLinkTarget;
        // A file of several names: the original's identity and its number of names, which a drive without
        // hard links cannot keep. All zero otherwise.
        dev_t device = 0;
        ino_t inode = 0;
        nlink_t nNames = 0;
    };

    // The records beside the copy at toPath; none when there are none or they cannot be read.
    static CEntryRecords Load(CSystemCalls& calls, const std::string& toPath);
    // Where they are kept for the copy at toPath.
    static std::string FileOf(const std::string& toPath);

    // Records an entry (relative: its path below the item's root, empty for the root) as its original is,
    // with a link's target. Safe from several threads.
    void Add(const std::string& relative, const struct stat& original, const std::string& linkTarget = {});
    // Takes previous's records of the entries this one has none of: what a failed run did not get to.
    void KeepUnrecorded(const CEntryRecords& previous);
    // Writes them beside the copy at toPath, whole or not at all. Returns 0 or errno.
    int Save(CSystemCalls& calls, const std::string& toPath) const;

    bool empty() const;
    // Gives st (the drive's own) the original's mode, owner, times and kind from the entry's record,
    // where there is one that fits; a link's target goes to linkTarget. timeStepNs: how finely the
    // drive keeps times. Returns whether it did.
    bool Apply(const std::string& relative, struct stat* st, std::string* linkTarget, std::int64_t timeStepNs) const;
    // Gives st, a file of several names on a drive that cannot show which names are one file, the
    // original's identity and number of names from the entry's record, where one fits: names with the same
    // are one file. Returns whether it did.
    bool ApplyIdentity(const std::string& relative, struct stat* st, std::int64_t timeStepNs) const;

private:
    using CRecordMap = std::unordered_map<std::string, CRecord>;
    explicit CEntryRecords(CRecordMap records) : m_records(std::move(records)) {}
    CRecordMap TakeAll() EXCLUDES(m_lock);
    // The entry's record, where it still fits what the drive holds (st); null otherwise.
    const CRecord* FittingRecord(const std::string& relative, const struct stat& st, std::int64_t timeStepNs) const
        REQUIRES(m_lock);
    // The file's whole text, taken under the lock so that the file is written without it.
    std::string FileText() const EXCLUDES(m_lock);

    // Held for every touch, not only while a run's threads add: then nothing depends on knowing when
    // they have stopped.
    mutable CMutex m_lock;
    CRecordMap m_records GUARDED_BY(m_lock);
};
