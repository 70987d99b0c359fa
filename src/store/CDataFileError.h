#pragma once

#include <stdexcept>
#include <string>

// The causes a file error can have; each has its own text for the user.
enum class EFileErrorCause
{
    Generic,
    FileNotFound,
    BadPath,
    TooManyOpenFiles,
    AccessDenied,
    InvalidFile,
    DirectoryFull,
    HardIO,
    SharingViolation,
    LockViolation,
    DiskFull,
};

EFileErrorCause FileErrorCauseFromErrno(int error);

// A data file could not be written or read. what() is the text the user is shown.
class CDataFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A data file could not be created, written or read; carries the cause and the file's full path.
class CFileError final : public CDataFileError
{
public:
    CFileError(EFileErrorCause cause, std::string path, int systemError = 0);

    // The cause worked out from an errno value.
    static CFileError FromErrno(int error, std::string path);

    EFileErrorCause Cause() const { return m_cause; }
    const std::string& Path() const { return m_strPath; }
    int SystemError() const { return m_nSystemError; }

private:
    EFileErrorCause m_cause;
    std::string m_strPath;
    int m_nSystemError;
};

// A value was cut short: the file ended before it. Names no file, as the user has always been told.
class CEndOfFileError final : public CDataFileError
{
public:
    CEndOfFileError();
};
