#pragma once

#include <string>
#include <string_view>

// Replaces a file as a whole or not at all: the bytes go to a temporary file in the same folder, which
// Commit() flushes to disk and renames over the target. Until then, and whenever anything fails, the
// old file stays as it was; a file that is never committed is removed.
class CAtomicFile
{
public:
    // Creates the temporary file; throws CFileError naming the target.
    explicit CAtomicFile(std::string path);
    ~CAtomicFile();

    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Each throws CFileError naming the target; the old file is then untouched.
    void Write(std::string_view bytes);
    void Commit();

    const std::string& Path() const { return m_strPath; }

private:
    void Discard();
    [[noreturn]] void Fail(int error);

    std::string m_strPath;
    std::string m_strTempPath;
    int m_fd = -1;
};
