#include "engine/FileOperationError.h"

#include <cerrno>
#include <cstring>

#include "store/CDataFileError.h"

std::string DescribeFileOperationError(const CFileOperationError& error)
{
    switch (error.problem) {
    case EOperationProblem::ReachesTheCopy:
        return error.strPath + " is the copy itself; it was left out.";
    case EOperationProblem::LeadsBackIntoItself:
        return error.strPath + " leads back into a folder above it; it was left out.";
    case EOperationProblem::ChangedWhileCopied:
        return error.strPath + " changed while it was copied; its old copy was kept.";
    case EOperationProblem::NotAFile:
        return error.strPath + " is no longer a file; it was not read.";
    case EOperationProblem::NotSetAside:
        return error.strPath + " could not be moved to the Trash (" +
               (error.nError == EXDEV ? std::string("its drive has no Trash") : std::strerror(error.nError)) +
               "); it was kept as it was.";
    case EOperationProblem::SystemError:
        break;
    }
    if (error.nError == ECANCELED)
        return "The copy was cancelled.";
    return CFileError::FromErrno(error.nError, error.strPath).what();
}
