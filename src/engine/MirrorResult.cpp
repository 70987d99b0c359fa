#include "engine/MirrorResult.h"

const CFileOperationError& CMirrorResult::FirstError() const
{
    static const CFileOperationError kNone;
    return errors.empty() ? kNone : errors.front();
}

CMirrorCounts& CMirrorCounts::operator+=(const CMirrorCounts& other)
{
    nCreated += other.nCreated;
    nReplaced += other.nReplaced;
    nKept += other.nKept;
    nRemoved += other.nRemoved;
    nBytesWritten += other.nBytesWritten;
    return *this;
}
