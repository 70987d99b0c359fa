#pragma once

#include <optional>
#include <string>
#include <vector>

// How backup and restore were asked for on the command line.
struct CRunOptions
{
    std::string strProfile;
    bool bConfirmed = false;        // --yes: the restore warning is answered Yes
    bool bAllowEmptySource = false; // --allow-empty-source: an empty source may empty its copy
    int nSlot = -1;                 // --slot: the profile must still be the one in this slot
    bool bScheduled = false;        // --scheduled: started by a timer, nobody watching
    bool bNotify = false;           // --notify: a scheduled run that went well says so too
    bool bDryRun = false;           // --dry-run: print what the run would change, change nothing
    bool bJson = false;             // --json: with --dry-run, the plan as JSON
    bool bNoTrash = false;          // --no-trash: what the run replaces or removes is deleted for good
    bool bCreateFolders = false;    // --create: a backup's missing destination folder is made
    std::optional<std::string> optAsOf; // --as-of: a restore of the copies as they were then
    std::optional<std::string> optTo;   // --to: with --as-of, the folder they are rebuilt in
    std::vector<std::string> paths;     // PATH...: with --as-of, only these entries of the items
};
