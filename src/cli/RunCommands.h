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
};

// backup NAME and restore NAME --yes: the profile's saved items through the window's run code, the
// record appended to the log and the log saved. Returns the exit code.
int RunBackupCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err);
int RunRestoreCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err);
