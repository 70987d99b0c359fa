#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "platform/CRunTempNames.h"
#include "platform/CSystemCalls.h"

class CClock;
class CTrashFolder;

// Where an entry went in the desktop Trash.
struct CTrashed
{
    int nError = 0;             // 0, or why the entry could not be trashed (EXDEV: no trash on its volume)
    std::string strTrashFolder; // the trash it went to (holding files/ and info/)
    std::string strName;        // its name in files/, and with ".trashinfo" in info/
};

// A run's use of the desktop Trash, in the freedesktop.org trash layout every Linux desktop shares, so
// that a file manager can put back what the run moved there. An entry goes to the trash of its own mount:
// the home trash when that is the mount the home trash is on; else, at the top of the mount (its mount
// point, a bind mount's own), $top/.Trash/$uid when the administrator made $top/.Trash a real sticky
// folder, or $top/.Trash-$uid. Nothing is copied: an entry that cannot be renamed into the trash of its
// own mount stays where it is, and the error says so.
//
// Each trash is found once per session and used through descriptors from then on; the first use of a
// trash finishes what a session killed midway left there. Entries are made durable a batch at a time,
// and at Flush. Safe to call from several threads at once.
class CTrashBin
{
public:
    // homeTrash: $XDG_DATA_HOME/Trash (HomeTrashFolder()); clock: the deletion dates; calls: what moves
    // entries and writes info files.
    CTrashBin(std::string homeTrash, const CClock& clock, CSystemCalls& calls = SystemCalls());
    // Ends the last batch.
    ~CTrashBin();
    CTrashBin(const CTrashBin&) = delete;
    CTrashBin& operator=(const CTrashBin&) = delete;

    // Finds, or makes, the trash that entries at path (or that would be at path) go to: the trash of the
    // mount path itself is on, so a mount point's own. Returns 0, or EXDEV when its volume can have none.
    int PrepareFor(const std::string& path);
    // The trash folder entries at path go to (found or made as PrepareFor does); empty when there is none.
    std::string TrashFolderFor(const std::string& path);
    // Whether st (a folder's stat) is a trash folder this session has found, or the shared .Trash one is
    // in: a walk must never go into it nor move it.
    bool IsTrashFolder(const struct stat& st) const;

    // Moves the entry name in the folder dirFd (a file, a link, or a whole folder as one entry) to the
    // trash of its mount; originalPath is its path as the person knows it, which the info file keeps
    // (its last component names the entry in the trash, so an entry renamed aside keeps its own name).
    CTrashed MoveAt(int dirFd, const std::string& name, const std::string& originalPath);

    // Ends a batch: the size cache written, every trash used since made durable. Returns 0 or the first
    // errno.
    int Flush();

private:
    CTrashFolder* FolderOn(std::uint64_t mountId);
    CTrashFolder* FolderFor(const std::string& path);
    bool IsOnHomeTrashMount(std::uint64_t mountId) const;

    std::string m_strHomeTrash;
    const CClock& m_clock;
    CSystemCalls& m_calls;
    CRunTempNames m_temps{".zc-trash-"}; // in info/: file managers pass them over (no .trashinfo)
    mutable std::mutex m_lock;
    std::map<std::uint64_t, std::unique_ptr<CTrashFolder>> m_folders; // GUARDED_BY(m_lock), by mount id
};
