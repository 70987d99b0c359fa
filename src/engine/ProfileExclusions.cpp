/*
 * Loads the exclusion text of a profile slot and parses it into rules; a data file error leaves
 * *rules as it was, is reported to doc, and gives false.
 */
#include "engine/ProfileExclusions.h"

#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ExclusionFile.h"

bool LoadProfileExclusions(CZephyrcaskDoc& doc, int slot, CExclusionRules* rules)
{
    try {
        *rules = CExclusionRules::Parse(LoadExclusionText(doc, slot));
        return true;
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return false;
    }
}
