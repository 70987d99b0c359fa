#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/FileOperationError.h"
#include "engine/MirrorCounts.h"

// What a mirror achieved. It succeeded when every entry of the source is in the copy as it is in the
// source; otherwise errors says what went wrong, each problem with its path, in the order they were met.
struct CMirrorResult
{
    // Beyond this many, problems are only counted: a tree that cannot be read at all would otherwise
    // fill memory with one line per entry.
    static constexpr std::size_t kKeptErrors = 1000;

    bool bSucceeded = true;
    CMirrorCounts counts;
    std::vector<CFileOperationError> errors;
    int nErrorCount = 0;

    const CFileOperationError& FirstError() const;
    // Fails the mirror with a problem met beside it (its versions, a rebuilt copy).
    void AddFailure(int error, const std::string& path);
    // Takes in what another mirror of the same work met.
    void Add(const CMirrorResult& other);
};
