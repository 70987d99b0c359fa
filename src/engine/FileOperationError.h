#pragma once

#include <string>

// What kind of problem stopped part of a file operation, beyond what the system's errors say.
enum class EOperationProblem
{
    SystemError,         // nError says what
    ReachesTheCopy,      // a folder of the source is the copy itself (a bind mount, for one)
    LeadsBackIntoItself, // a folder of the source is one of the folders above it
    ChangedWhileCopied,  // a source file changed while it was copied, twice in a row
    NotAFile,            // a source file was swapped for something that is not a file (a FIFO, a device)
    NotSetAside,         // an entry to be replaced or removed could not be moved to the Trash; it was kept
    // What the copy's drive cannot hold, found before anything was written; the entry was not copied.
    NameCaseTwin,          // strDetail: the name, differing only in case, whose entry was copied
    NameWindowsCharacter,  // strDetail: the character
    NameTrailingDotOrSpace,
    NameReserved,
    NameTooLong,
    TooLargeForDrive, // strDetail: the limit ("the 4 GiB a FAT drive")
    KindNotHeld,      // strDetail: what the drive cannot hold ("symbolic links")
};

// The first thing that went wrong in a file operation: the system's error and the path it concerned.
struct CFileOperationError
{
    int nError = 0; // errno; ECANCELED when the user cancelled
    std::string strPath;
    EOperationProblem problem = EOperationProblem::SystemError;
    std::string strDetail;
};

// "Disk full while accessing /path." and the like, with the texts of the data-file errors.
std::string DescribeFileOperationError(const CFileOperationError& error);
