#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "engine/CFolderChange.h"
#include "engine/CMirrorRun.h"
#include "engine/EntryRef.h"
#include "engine/MirrorApplier.h"
#include "platform/ThreadSafety.h"

// A run's applier: writes what the walk decides into the copy. Every file is written under a temporary
// name and renamed into place; what is replaced or removed goes where the options keep it (the Trash) or
// is deleted; removals and the swaps of one kind for another wait for the end of the item, and are made
// only when everything else succeeded.
class CMirrorWriter final : public CMirrorApplier
{
public:
    explicit CMirrorWriter(CMirrorRun& run) : m_run(run) {}

    bool Writes() const override { return true; }
    void KeepEntry(const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                   const struct stat& now) override;
    void PutFile(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                 const struct stat* copyStat) override;
    std::optional<CLinkedCopy> PutLinkedFile(const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                                             const struct stat* copyStat, const std::string& folderRelative) override;
    bool LinkName(const std::string& folderRelative, const CLinkedCopy& shared, const CPlace& name,
                  const struct stat* nameStat) override;
    void PutSpecial(CWalk& walk, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                    const struct stat* copyStat, const std::string& target) override;
    bool OpenFolder(const CPlace& copy, bool isNew, bool exists, const std::string& realName, CFd* folder,
                    struct stat* folderStat) override;
    void RemoveStale(const CWalk& walk, int folderFd, const std::string& name) override;
    void SendFiles(CWalk& walk) override;
    void CompleteFolder(CWalk& walk, const CFolderFrame& frame) override;
    void DropLeftover(int folderFd, const std::string& name) override;
    void Finish(const std::string& destination) override;

private:
    // An entry whose place is taken only when the whole item succeeded.
    struct CPendingChange
    {
        std::string strFolder; // below the copy's folder
        std::string strName;
        std::string strTempName; // the replacement to swap in; empty when the entry is stale
        std::string strPath;     // for messages
    };
    enum class EVersionCopy
    {
        Copied,
        Changed, // the source changed while it was copied
        NoRoom,  // the copy's drive was full, and room was made since
        Failed   // and reported
    };

    // Copies a file and puts it in place, or in a folder's place at the end of the item (folderRelative:
    // the folder it is in, below the copy's folder). Returns the copy, for other names to link to.
    std::optional<CLinkedCopy> CopyFileInPlace(const CPlace& source, const struct stat& sourceStat,
                                               const CPlace& destination, const struct stat* destinationStat,
                                               const std::string& folderRelative, EAttributeSync newEntrySync);
    // Copies a file beside its place, under *tempName, for PutInPlace. Where nothing stands at its place
    // (newName) the file may take its name at once, whole: *tempName is then empty.
    bool CopyFile(const CPlace& source, const struct stat& listed, const CPlace& destination, bool newName,
                  std::string* tempName, EAttributeSync newEntrySync);
    EVersionCopy CopyOneVersion(const CPlace& source, const struct stat& expected, const CPlace& destination,
                                bool newName, std::string* tempName, EAttributeSync newEntrySync);
    // Opens the file a copy is written into: without a name where nothing stands at its place and the drive
    // makes such files (*tempName then empty), else under a new temporary name (*tempName).
    CFd OpenForCopy(const CPlace& destination, mode_t mode, bool newName, std::string* tempName);
    // Closes the file a copy was written into, flushed where the run asks; one without a name is named first.
    // 0 or errno (ECANCELED: reported already).
    int CloseCopy(CFd& file, const CPlace& destination, std::string* tempName);
    // Opens a file without a name in destination's folder, where the drive makes them; false otherwise.
    bool OpenUnnamed(const CPlace& destination, mode_t mode, CFd* file);
    // Gives the file open at file, without a name, its name at destination; where something stands there
    // since, a temporary name instead (*tempName). 0 or errno.
    int NameUnnamed(const CFd& file, const CPlace& destination, std::string* tempName);
    // A small file holding the link's target, in the link's place on a drive without links. 0 or errno.
    int MakeLinkStandIn(int dirFd, const std::string& tempName, const std::string& target);
    // Renames tempName into place (empty: in place already); a folder at its place (folderRelative: the
    // folder it is in, below the copy's folder) gives way only at the end of the item.
    bool PutInPlace(const CPlace& destination, const std::string& tempName, const std::string* folderRelative,
                    EChange change);
    // Tells options.noteCreated of a new entry about to be made; false when it failed, reported.
    bool NoteCreated(const std::string& path);
    // What a copy that failed with error comes to: tried again where room was made, else reported.
    // copysFault: the error came from a call on the copy alone; otherwise the drive's own errors are the
    // copy's and the rest the source's.
    EVersionCopy CopyFailed(int error, bool copysFault, const CPlace& source, const CPlace& destination);
    // Whether options.makeRoom freed room on the copy's full drive.
    bool MadeRoom();
    // Tells options.noteAttributes of an entry of the copy (before: as it is) whose mode, owner or time is to
    // become its source's, when any of them differs; false when that failed, reported.
    bool NoteAttributes(const std::string& path, const struct stat& before, const struct stat& sourceStat);
    // These return 0, an errno, or kReported for a failure to set an entry aside, reported already.
    int SwapIntoPlace(int dirFd, const std::string& tempName, const std::string& name, const std::string& path);
    // The same where what is replaced is kept (options.setAside).
    int ReplaceKeepingOld(int dirFd, const std::string& tempName, const std::string& name, const std::string& path);
    int Discard(int dirFd, const std::string& name, const std::string& path);
    void ApplyMetadata(const CEntryRef& source, const struct stat& sourceStat, const CEntryRef& copy,
                       const struct stat& now, EAttributeSync attributes, const std::string& path);
    void FinishFolder(int sourceFd, const struct stat& sourceStat, int destinationFd, bool isNew, const struct stat& found,
                      bool inheritsAcl, const std::string& path);
    void AddPending(CPendingChange change) EXCLUDES(m_pendingMutex);
    // Swaps a replacement into place, or sets a stale entry aside, in its folder opened for the change.
    void ApplyPending(const CFolderChange& folder, const CPendingChange& change);
    void FinishChanges() EXCLUDES(m_pendingMutex);
    void SaveRecords(const std::string& destination);

    CMirrorRun& m_run;
    std::atomic<bool> m_bNoUnnamedFiles{false}; // the copy's drive cannot make them
    CMutex m_pendingMutex;
    std::vector<CPendingChange> m_pending GUARDED_BY(m_pendingMutex);
};
