#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/CopyProgress.h"
#include "engine/FileOperationError.h"

// What a mirror achieved. It succeeded when every entry of the source is in the copy as it is in the
// source; otherwise firstError says what went wrong first.
struct CMirrorResult
{
    bool bSucceeded = true;
    CFileOperationError firstError;
    int nErrorCount = 0;
};

// Makes a path an exact copy of another: a file, a link, or a whole folder tree with its contents,
// modes, times (and owners when run as root). Entries of an old copy that the source does not have are
// removed. Nothing of an old copy is ever lost before its replacement is whole: each file is written
// under a temporary name and renamed into place, and an entry whose type changes is swapped in at
// once. Symbolic links are copied as links and never followed, in the source or in the copy. Entries
// that look unchanged (same type, size and modification time) are kept. If anything in the source
// cannot be read, nothing at all is removed from the copy.
class CTreeMirror
{
public:
    explicit CTreeMirror(CCopyMonitor& monitor);

    // Folders above destination are created when missing.
    CMirrorResult Mirror(const std::string& source, const std::string& destination);

private:
    struct CEntryPlace
    {
        int nDirFd;
        std::string strName;
        std::string strPath; // for messages
    };

    void CountTree(int dirFd, const std::string& name, const struct stat& st);
    void MirrorEntry(const CEntryPlace& source, const struct stat& sourceStat, const CEntryPlace& destination);
    void MirrorFolder(int sourceFd, int destinationFd, const std::string& sourcePath,
                      const std::string& destinationPath, const std::string& relativePath);
    bool CopyFile(const CEntryPlace& source, const CEntryPlace& destination, const std::string& targetName);
    bool MakeFolderCopy(const CEntryPlace& source, const struct stat& sourceStat, const CEntryPlace& destination,
                        const std::string& tempName);
    bool MakeSpecialCopy(const CEntryPlace& source, const struct stat& sourceStat, const CEntryPlace& destination,
                         const std::string& tempName);
    bool PutInPlace(const CEntryPlace& destination, const std::string& tempName, bool replacesFolderOrByFolder);
    void CopyMetadata(int fd, const struct stat& sourceStat);
    bool IsUnchanged(const struct stat& source, const struct stat& destination) const;
    void RemoveStaleEntries(const std::string& destination);
    std::string NewTempName();

    bool Cancelled();
    void Fail(int error, const std::string& path);
    void FailSource(int error, const std::string& path);
    void FileDone(const std::string& path);

    CCopyMonitor& m_monitor;
    CMirrorResult m_result;
    CCopyProgress m_progress;
    bool m_bSourceIncomplete = false;
    bool m_bCancelled = false;
    bool m_bAsRoot;
    bool m_bCoarseTimes = false;
    std::uint64_t m_nTempCounter = 0;
    std::string m_strTempPrefix;
    std::vector<std::string> m_staleEntries; // below the destination, removed when the copy is complete
};
