#include "engine/FileOperationError.h"

#include <cerrno>

#include "store/CDataFileError.h"

std::string DescribeFileOperationError(const CFileOperationError& error)
{
    if (error.nError == ECANCELED)
        return "The copy was cancelled.";
    return CFileError::FromErrno(error.nError, error.strPath).what();
}
