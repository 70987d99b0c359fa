#pragma once

#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ItemEntries.h"
#include "engine/CRebuiltEntries.h"
#include "store/ProfileFile.h"

class CZephyrcaskDoc;
struct CVersionRunInfo;

// Entries of a profile's copies rebuilt as they were at the last backup by a time, for restore --as-of:
// each in a folder of ours among its copy's versions, for the restore to take in the copy's place; or,
// given a folder, in that folder under its own name. What was made goes again when this goes, unless it
// is kept.
class CAsOfCopies
{
public:
    explicit CAsOfCopies(const CZephyrcaskDoc& doc) : m_doc(doc) {}
    ~CAsOfCopies();
    CAsOfCopies(const CAsOfCopies&) = delete;
    CAsOfCopies& operator=(const CAsOfCopies&) = delete;

    // Rebuilds each entry as of when, and gives rows one row for each (a restore's: from the rebuilt entry
    // to its original, or to its place in the folder to). Only planned, nothing is made in to. Returns
    // kExitOk, or the exit code once err was told why nothing is to be restored (then nothing was).
    int Rebuild(const std::string& when, const std::optional<std::string>& to, bool planOnly,
                const std::vector<CItemEntry>& entries, std::vector<CProfileItem>& rows, std::ostream& err);
    // The entries made in the folder stay; out is told each, with the backup it is as of.
    void Keep(std::ostream& out);
    // For each row, the entry of the copy it was rebuilt from, and when that backup ran.
    const std::vector<std::pair<std::string, std::time_t>>& Sources() const { return m_sources; }
    // For each row, its entry's path below its item's root.
    std::vector<std::string> RowsBelowItems() const { return m_below; }

private:
    // Of the runs of entry's copy, the backup to rebuild it as of: the last restore point by limit. Null
    // once err was told there is none.
    static const CVersionRunInfo* RestorePointBy(const std::vector<CVersionRunInfo>& runs, const CItemEntry& entry,
                                                 std::time_t limit, std::ostream& err);
    // Rebuilds entry as of limit in *target, or, given none, among its copy's versions (*target set).
    int RebuildEntry(const CItemEntry& entry, std::time_t limit, std::string* target, std::ostream& err);

    const CZephyrcaskDoc& m_doc;
    std::vector<std::string> m_made; // what was made in the folder given, removed again unless kept
    CRunSides m_sides;               // the copies' machines, for as long as the rebuilds there last
    CRebuiltEntries m_rebuilt;       // the rebuilds among the copies' versions
    std::vector<std::pair<std::string, std::time_t>> m_sources; // of each entry rebuilt, in m_made's order
    std::vector<std::string> m_below;                            // of each row
};
