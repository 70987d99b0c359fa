#pragma once

// What zephyrcask-cli tells its caller.
enum EExitCode : int
{
    kExitOk = 0,
    kExitIncomplete = 1, // the run did not start, or some item was missing or not copied
    kExitUsage = 2,
    kExitNoSuchProfile = 3,
    kExitDataFileError = 4,
    kExitNotConfirmed = 5, // a restore without --yes
    kExitInUse = 6,        // another instance works on the database folder
    kExitRefused = 7,      // a change refused by the window's rules; nothing was changed
    kExitNotEnabled = 8,   // a schedule written but not enabled (no user systemd)
};
