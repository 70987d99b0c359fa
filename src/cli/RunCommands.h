#pragma once

#include <iosfwd>
#include <string>

#include "cli/RunOptions.h"

class CCliDatabase;

// backup NAME and restore NAME --yes: the profile's saved items through the window's run code, the
// record appended to the log and the log saved. A restore moves what it replaces or removes to the
// Trash, a backup when the backup-to-trash setting is on. With --dry-run, the plan of the same run is
// printed and nothing is changed or logged. Returns the exit code.
int RunBackupCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err);
int RunRestoreCommand(CCliDatabase& data, const CRunOptions& options, std::ostream& out, std::ostream& err);
