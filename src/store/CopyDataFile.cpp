/*
 * Reads the whole source into memory, sized from the opened file, and writes it to the target
 * through CAtomicFile. A missing source gives false, while any other open error or a short read
 * throws.
 */
#include "store/CopyDataFile.h"

#include <cerrno>

#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "store/CFileByteSource.h"

bool CopyDataFile(const std::string& from, const std::string& to)
{
    int error = 0;
    const auto source = CFileByteSource::Open(from, &error);
    if (!source) {
        if (error == ENOENT)
            return false;
        throw CFileError::FromErrno(error, from);
    }
    std::string bytes(static_cast<std::size_t>(source->Remaining()), '\0');
    if (!source->ReadExact(bytes.data(), bytes.size()))
        throw CFileError(EFileErrorCause::HardIO, from, EIO);
    CAtomicFile target(to);
    target.Write(bytes);
    target.Commit();
    return true;
}
