#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "store/ProfileFile.h"

class CZephyrcaskDoc;

// The slot of the profile with this exact name (lowest slot first), or -1 once the caller has been told
// on err. An empty name belongs to every free slot, never to a profile.
int FindProfileByName(const CZephyrcaskDoc& doc, const std::string& name, std::ostream& err);

// Reads the slot's saved items; returns kExitOk, or kExitDataFileError once the problem was reported.
int LoadSavedItems(const CZephyrcaskDoc& doc, int slot, std::vector<CProfileItem>& items);
// The same for the profile of this name; kExitNoSuchProfile once err was told there is none.
int LoadProfileItems(const CZephyrcaskDoc& doc, const std::string& name, std::vector<CProfileItem>& items,
                     std::ostream& err);
