#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>

class CExclusionRules;
class CSystemCalls;

// One change a mirror makes to the copy, or would make: what a plan lists.
enum class EChange
{
    Created,
    Replaced,
    Removed,    // an entry the source no longer has, a whole folder as one
    KindChanged // a file became a folder, a link a file, and so on
};

// The word a plan uses for a change: "created", "replaced", "removed", "kind changed".
const char* ChangeWord(EChange change);

// Told of each change with the path it is made at in the copy. Called under the run ledger's lock, so it
// need not be safe to call from several threads itself.
class CChangeSink
{
public:
    virtual ~CChangeSink() = default;
    virtual void OnChange(EChange change, const std::string& path) = 0;
};

// Takes an entry the mirror replaces or removes (the entry name in the folder dirFd, known to the person
// as path) out of the copy without destroying it, for example into the Trash. Returns 0, or the errno
// of a failure that left the entry where it was. Called from the run's threads at once.
using SetAsideEntry = std::function<int(int dirFd, const std::string& name, const std::string& path)>;

enum class ETrashRelation
{
    None,
    Holds, // the Trash is somewhere below it
    Is
};

struct CMirrorOptions
{
    bool bPlanOnly = false;          // walk both trees and report the changes, but make none
    // A plan of a backup that keeps versions counts what it would set aside among them, and its room.
    bool bCountSetAside = false;
    // The source is a copy of ours, read as a backup left it: a temporary entry that a run which ended
    // left in it is not part of it. (Elsewhere a source's entry of such a name is taken for its own.)
    bool bLeaveOutLeftovers = false;
    // Keep what the copy's drive cannot hold (modes, owners, exact times, links) in records beside the
    // copy: a backup's copy is read back through them. A restore's originals need none.
    bool bKeepRecords = false;
    // Each file written is flushed before it takes its name: for a copy no syncfs at the run's end reaches
    // (on another machine).
    bool bFlushEachFile = false;
    // A side is on another machine: every call waits on the network, and more threads overlap the waits.
    bool bFarSide = false;
    CChangeSink* pChanges = nullptr; // told of each change made (or planned)
    SetAsideEntry setAside;          // when empty, what is replaced or removed is deleted for good
    // Told of each entry of the copy about to be made where nothing stood (path: its place in the copy),
    // before it is put there; an error (errno) leaves it unmade and fails it. Versions write it down.
    std::function<int(const std::string& path)> noteCreated;
    // Told of each entry of the copy whose mode, owner or times are about to change (path: its place in
    // the copy; before: its stat as it is), before they do; an error (errno) leaves them unchanged and fails
    // the entry. Versions write it down.
    std::function<int(const std::string& path, const struct stat& before)> noteAttributes;
    // Called when the copy's drive is full: frees what it may (the oldest versions) and says whether it
    // freed anything, for the file to be written again.
    std::function<bool()> makeRoom;
    // What a folder of the written side is to the Trash that setAside fills: the Trash itself is never
    // gone into, replaced or removed (its entries would be trashed again or written over); a folder that
    // holds it is gone into, but never replaced or removed as a whole.
    std::function<ETrashRelation(const struct stat& folder)> trashRelation;
    // The two sides: what the source is read through, and what the copy is read and written through.
    // Null: the local drive's own calls.
    CSystemCalls* pSourceCalls = nullptr;
    CSystemCalls* pDestinationCalls = nullptr;
    // What the profile leaves out of its items, on both sides; null for nothing.
    const CExclusionRules* pExclusions = nullptr;
    // Where the mirror's root lies below its item's root, the exclusions' anchor: "" for an item.
    std::string strRootBelowItem;
};
