/*
 * Turns file failures into the texts the user sees. errno values map onto a small set of causes,
 * each cause has a template with %1 for the path, and CFileError keeps the cause, path and errno
 * beside the finished text. CEndOfFileError carries a fixed text with no path.
 */
#include "store/CDataFileError.h"

#include <cerrno>

namespace {

const char* FileErrorTemplate(EFileErrorCause cause)
{
    switch (cause) {
    // Generic falls through to the unknown-error text below, as does any value outside the enum.
    case EFileErrorCause::Generic:
        break;
    case EFileErrorCause::FileNotFound:
        return "%1 was not found.";
    case EFileErrorCause::BadPath:
        return "%1 contains an invalid path.";
    case EFileErrorCause::TooManyOpenFiles:
        return "%1 could not be opened because there are too many open files.";
    case EFileErrorCause::AccessDenied:
        return "Access to %1 was denied.";
    case EFileErrorCause::InvalidFile:
        return "An invalid file handle was associated with %1.";
    case EFileErrorCause::DirectoryFull:
        return "%1 could not be created because the directory is full.";
    case EFileErrorCause::HardIO:
        return "A hardware I/O error was reported while accessing %1.";
    case EFileErrorCause::SharingViolation:
        return "A sharing violation occurred while accessing %1.";
    case EFileErrorCause::LockViolation:
        return "A locking violation occurred while accessing %1.";
    case EFileErrorCause::DiskFull:
        return "Disk full while accessing %1.";
    }
    return "An unknown error occurred while accessing %1.";
}

std::string FileErrorText(EFileErrorCause cause, const std::string& path)
{
    // Only the first %1 is replaced, so a path that itself contains %1 stays as it is.
    std::string text = FileErrorTemplate(cause);
    text.replace(text.find("%1"), 2, path);
    return text;
}

} // namespace

EFileErrorCause FileErrorCauseFromErrno(int error)
{
    // Several errno values share a cause; for example ENOSPC, EDQUOT and EFBIG all give the
    // disk-full text, and any value not listed gives Generic.
    switch (error) {
    case ENOENT:
        return EFileErrorCause::FileNotFound;
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return EFileErrorCause::BadPath;
    case EMFILE:
    case ENFILE:
        return EFileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return EFileErrorCause::AccessDenied;
    case EBADF:
        return EFileErrorCause::InvalidFile;
    case EMLINK:
        return EFileErrorCause::DirectoryFull;
    case EIO:
        return EFileErrorCause::HardIO;
    case EBUSY:
    case ETXTBSY:
        return EFileErrorCause::SharingViolation;
    case EWOULDBLOCK:
    case EDEADLK:
    case ENOLCK:
        return EFileErrorCause::LockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return EFileErrorCause::DiskFull;
    default:
        return EFileErrorCause::Generic;
    }
}

// The base class is initialised before the members, so path is still intact when FileErrorText
// reads it, before m_strPath takes it over.
CFileError::CFileError(EFileErrorCause cause, std::string path, int systemError)
    : CDataFileError(FileErrorText(cause, path)), m_cause(cause), m_strPath(std::move(path)),
      m_nSystemError(systemError)
{
}

CFileError CFileError::FromErrno(int error, std::string path)
{
    // The errno value is kept as SystemError; for example ENOSPC gives DiskFull and the text "Disk
    // full while accessing" followed by the path.
    return CFileError(FileErrorCauseFromErrno(error), std::move(path), error);
}

CEndOfFileError::CEndOfFileError() : CDataFileError("An attempt was made to access an unnamed file past its end.") {}
