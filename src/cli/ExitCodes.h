#pragma once

// What zephyrcask-cli tells its caller.
enum EExitCode : int
{
    kExitOk = 0,
    kExitUsage = 2,
    kExitNoSuchProfile = 3,
    kExitDataFileError = 4,
};
