#pragma once

#include <iosfwd>
#include <string>

class CCliDatabase;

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
};

// backup NAME and restore NAME --yes: the profile's saved items through the window's run code, the
// record appended to the log and the log saved. A restore moves what it replaces or removes to the
// Trash, a backup when the backup-to-trash setting is on. With --dry-run, the plan of the same run is
// printed and nothing is changed or logged. Returns the exit code.
int RunBackupCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err);
int RunRestoreCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err);
