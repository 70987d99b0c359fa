#pragma once

#include <string>
#include <string_view>

#include "store/ProfileFile.h"

// The rules a profile keeps, whether it is changed from the window or from the command line, with the
// hints that refuse what breaks them.

// A name of blanks only would mark its slot free: the profile could never be listed or opened again.
bool IsBlankName(std::string_view name);
extern const char* const kNameNeededText;

extern const char* const kProfilesFullText;

// An item needs a source with a name of its own (a drive root has none).
extern const char* const kPickASourceText;

// Two copies in one place, or one inside the other, would overwrite each other: the hint names the item
// that already copies there.
std::string SharedCopyHint(const CProfileItem& earlier);
