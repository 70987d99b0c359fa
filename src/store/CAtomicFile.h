#pragma once

#include <string>
#include <string_view>

#include "platform/CSystemCalls.h"

// Replaces a file as a whole or not at all: the bytes go to a temporary file in the same folder, which
// Commit() flushes to disk and renames over the target. Until then, and whenever anything fails, the
// old file stays as it was; a file that is never committed is removed. When the path is a symbolic
// link, the file it leads to is the one replaced, and the link stays.
class CAtomicFile
{
public:
    // Creates the temporary file; throws CFileError naming the file it replaces. calls writes, flushes
    // and renames it.
    explicit CAtomicFile(const std::string& path, CSystemCalls& calls = SystemCalls());
    ~CAtomicFile();

    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Each throws CFileError naming the file it replaces; the old file is then untouched.
    void Write(std::string_view bytes);
    void Commit();

    // The file replaced: the path given, its links followed.
    const std::string& Path() const { return m_strPath; }

    // The start of the names of the temporary files that saves of fileName make beside it.
    static std::string TempNamePrefix(std::string_view fileName);

private:
    void Discard();
    [[noreturn]] void Fail(int error);

    CSystemCalls& m_calls;
    std::string m_strPath;
    std::string m_strTempPath;
    int m_fd = -1;
};
