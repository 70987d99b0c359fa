/*
 * Turns a scheduled backup's exit code into a desktop notification. A failure always raises one,
 * with its reason and a pointer to the journal, while a success raises one only when asked.
 */
#include "cli/ScheduledRunNotice.h"

#include "cli/DesktopNotification.h"
#include "cli/ExitCodes.h"

namespace {

std::string WhatWentWrong(int exitCode)
{
    switch (exitCode) {
    case kExitIncomplete:
        return "Some items were not copied, or the profile has no items.";
    case kExitNoSuchProfile:
        return "The profile is gone (deleted or renamed): nothing was copied. Schedule it again or remove the "
               "schedule with zephyrcask-cli unschedule.";
    case kExitDataFileError:
        return "A Zephyrcask data file could not be read or written: nothing was copied.";
    case kExitInUse:
        return "Zephyrcask was open on the database folder: nothing was copied. Close the window; the next "
               "scheduled run will copy.";
    default:
        // Any code without its own text, a usage error for one, is shown as its number.
        return "The backup did not run (exit code " + std::to_string(exitCode) + ").";
    }
}

} // namespace

void NoticeScheduledRun(const std::string& profile, int exitCode, bool notifySuccess)
{
    // Only failures get this hint; the pattern matches every unit that ScheduleUnitName names.
    const std::string details = "\nThe run's lines are in the journal: journalctl --user -u 'zephyrcask-backup-*'";
    if (exitCode == kExitOk) {
        if (notifySuccess)
            SendDesktopNotification("Backup of " + profile + " done", "Every item was copied.", false);
        return;
    }
    SendDesktopNotification("Backup of " + profile + " failed", WhatWentWrong(exitCode) + details, true);
}
