#pragma once

#include <cstddef>
#include <string>

#include "support/CTempDir.h"

// A drive of a few MiB of its own (a size-limited tmpfs), for a test to fill: the full drive a person meets,
// not a fault made up. Only root may mount one; elsewhere Problem() says why, for the test to skip.
class CSmallDrive
{
public:
    explicit CSmallDrive(std::size_t bytes);
    ~CSmallDrive();
    CSmallDrive(const CSmallDrive&) = delete;
    CSmallDrive& operator=(const CSmallDrive&) = delete;

    const std::string& Problem() const { return m_strProblem; }
    // The drive's top folder.
    const std::string& Path() const { return m_strPath; }

private:
    CTempDir m_folder; // holds the mount point
    std::string m_strPath;
    std::string m_strProblem;
};
