#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>

#include "platform/CFd.h"
#include "platform/TrashPlaces.h"

class CRunTempNames;
class CSystemCalls;

// One trash folder a session moves entries into: its files/ and info/ held open and used through their
// descriptors alone, the names given so far, and what is owed at the end of a batch (size cache lines,
// durability). Safe to use from several threads at once.
class CTrashFolder
{
public:
    // Opens files/ and info/ in place.trash, made when missing: each must be a real folder (no link) on
    // the mount mountId, or the trash cannot be used.
    CTrashFolder(CSystemCalls& calls, CTrashPlace place, std::uint64_t mountId, CRunTempNames& temps);

    bool IsOpen() const { return m_files.IsOpen() && m_info.IsOpen(); }
    const std::string& Path() const { return m_place.strPath; }
    // The original path as its info file names it: relative to the top in a volume's trash.
    std::string PathInInfo(const std::string& original) const;
    // Whether st is this trash folder, or the shared folder it lies in.
    bool IsGuarded(const struct stat& st) const;

    // Moves the entry name in the folder dirFd (isFolder: a folder, whose disk use goes into the size
    // cache) into files/ under wanted, or under the first free name made from it, with info as its info
    // file's content. Returns 0 with *trashName set, or the errno of a failure that left the entry in its
    // place.
    int Move(int dirFd, const std::string& name, bool isFolder, const std::string& wanted, const std::string& info,
             std::string* trashName);
    // Finishes what sessions killed midway left in this trash: see the top of CTrashFolder.cpp.
    void Repair();
    // Writes the size cache lines gathered since the last batch and makes the batch durable. Returns 0 or
    // the errno of making it durable.
    int Flush();

private:
    int WriteTemp(const std::string& temp, const std::string& info);
    int PutInTrash(int dirFd, const std::string& name, const std::string& wanted, const std::string& temp,
                   std::string* trashName, bool* removeTemp);
    int Claim(const std::string& temp, const std::string& infoName, bool* removeTemp);
    int Unclaim(const std::string& temp, const std::string& infoName, bool* removeTemp);
    std::uint64_t FirstAttempt(const std::string& wanted);
    void Remember(const std::string& wanted, std::uint64_t attempt);
    void Moved(const std::string& trashName, bool isFolder);
    void RemoveOrphansOf(const std::set<ino_t>& claimedBy);
    void WriteSizes(const std::string& lines);

    CSystemCalls& m_calls;
    CTrashPlace m_place;
    CFd m_files;
    CFd m_info;
    CRunTempNames& m_temps;
    std::atomic<bool> m_bHardLinks{true}; // false once the file system refused one

    std::mutex m_lock;
    std::map<std::string, std::uint64_t> m_nextAttempt; // GUARDED_BY(m_lock): names that were taken before
    std::string m_strSizeLines;                         // GUARDED_BY(m_lock)
    int m_nUnflushed = 0;                               // GUARDED_BY(m_lock): entries moved in this batch
    std::chrono::steady_clock::time_point m_batchStart; // GUARDED_BY(m_lock): when its first entry moved
    std::mutex m_flushLock;                             // one size cache rewrite at a time
};
