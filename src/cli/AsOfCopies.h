#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/CRebuiltEntries.h"
#include "store/ProfileFile.h"

class CZephyrcaskDoc;

// The copies of a profile's items rebuilt as they were at the last backup by a time, for restore --as-of:
// each in a folder of ours among the copy's versions, removed again when this goes, for the restore to
// take in the copy's place; or, given a folder, in that folder under its original's name, to stay.
class CAsOfCopies
{
public:
    explicit CAsOfCopies(const CZephyrcaskDoc& doc) : m_doc(doc) {}

    // rows are a restore's (the copy in strFrom, the original in strTo). Rebuilds each row's copy as of
    // when and, without a folder to, makes the row restore from it. Returns kExitOk, or the exit code once
    // err was told why nothing is to be restored.
    int Rebuild(const std::string& when, const std::optional<std::string>& to, std::vector<CProfileItem>& rows,
                std::ostream& out, std::ostream& err);

private:
    const CZephyrcaskDoc& m_doc;
    CRebuiltEntries m_rebuilt; // the copies rebuilt for the restore to take, that go with this
};
