/*
 * Keeps the error bookkeeping and the sum of counts. Every failure clears bSucceeded and raises
 * nErrorCount, but only the first kKeptErrors problems are kept in errors.
 */
#include "engine/MirrorResult.h"

const CFileOperationError& CMirrorResult::FirstError() const
{
    // An empty error, returned by reference when none was met, so callers need no check of their
    // own.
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
    nSetAside += other.nSetAside;
    nSetAsideBytes += other.nSetAsideBytes;
    nLeftOut += other.nLeftOut;
    nAttributesNotKept += other.nAttributesNotKept;
    return *this;
}

void CMirrorResult::AddFailure(int error, const std::string& path)
{
    bSucceeded = false;
    if (errors.size() < kKeptErrors)
        errors.push_back({error, path, EOperationProblem::SystemError, {}});
    ++nErrorCount;
}

void CMirrorResult::Add(const CMirrorResult& other)
{
    bSucceeded = bSucceeded && other.bSucceeded;
    // The other's kept errors are appended in order until the cap is reached, and its count is
    // added whole, so nErrorCount may exceed errors.size().
    for (const CFileOperationError& error : other.errors) {
        if (errors.size() < kKeptErrors)
            errors.push_back(error);
    }
    nErrorCount += other.nErrorCount;
}
