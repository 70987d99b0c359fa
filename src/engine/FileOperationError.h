#pragma once

#include <string>

// The first thing that went wrong in a file operation: the system's error and the path it concerned.
struct CFileOperationError
{
    int nError = 0; // errno; ECANCELED when the user cancelled
    std::string strPath;
};

// "Disk full while accessing /path." and the like, with the texts of the data-file errors.
std::string DescribeFileOperationError(const CFileOperationError& error);
