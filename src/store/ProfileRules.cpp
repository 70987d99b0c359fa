/*
 * Defines the user-facing texts and the two checks that profile changes from the window and from
 * the command line share.
 */
#include "store/ProfileRules.h"

#include <algorithm>

const char* const kNameNeededText =
    "Type a name for the new profile.\t\t\t\t  \nA profile cannot be listed or opened without one.";
const char* const kProfilesFullText = "Profiles are full!";
const char* const kPickASourceText =
    "Click once on a file in the \"Select file to backup\"\t\t\t\t  \nbox to select a file/folder.";

bool IsBlankName(std::string_view name)
{
    // Only space and tab through carriage return count as blank. An empty name is blank too, since
    // all_of holds on an empty range.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string SharedCopyHint(const CProfileItem& earlier)
{
    return "The item " + earlier.strFrom + " already copies to\t\t\t\t  \n" + earlier.strTo +
           ".\t\t\t\t  \nTwo items cannot copy to one place or one into the other:\t\t\t\t  \n"
           "choose another destination folder.";
}
