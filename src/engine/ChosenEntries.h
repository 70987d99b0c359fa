#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An entry of a profile's copies that a person chose to bring back as it was at a backup.
struct CChosenEntry
{
    std::size_t nItem = 0; // the profile's item whose copy holds it
    std::string strBelow;  // its path below the copy, "" for the copy itself
    std::string strName;   // the name it is made under
};

// The chosen entries less those inside a chosen folder of the same copy: that folder brings them along.
std::vector<CChosenEntry> OutermostChosen(const std::vector<CChosenEntry>& chosen);

// Why the chosen entries cannot each be made under its own name in folder: the folder lies in one of the
// copies they come from (or among its versions), which only backups change; two of them share a name; or a
// name is taken there already. Empty when they can.
std::string RefusalToMakeIn(const std::vector<CChosenEntry>& chosen, const std::string& folder,
                            const std::vector<std::string>& copies);
