/*
 * Records, for a plan, what a run of the mirror would do. Each method the walk calls counts into
 * the run's ledger and reports the change at the copy's path, but puts no entry in the copy. Files
 * placed plainly or as a file's first linked name go through RecordFile, and every entry that
 * would replace one already there goes through CountSetAside. A folder of the copy that is already
 * there is opened through the run, so the walk can judge what below it is stale. A folder that
 * would be made is only reported, and the walk goes below it with no folder open.
 */
#include "engine/CPlanRecorder.h"

#include <algorithm>
#include <cstdint>

#include "platform/DiskUse.h"
#include "platform/Paths.h"

void CPlanRecorder::RecordFile(const struct stat& sourceStat, const struct stat* copyStat, const CPlace& copy,
                               const std::string& sourcePath)
{
    const EChange change = ChangeFor(copyStat, sourceStat.st_mode);
    m_run.ledger.CountPlaced(change);
    // st_blocks is in 512-byte units. A 10 MiB sparse file holding one 4 KiB block has 8 blocks,
    // so 4096 bytes are allocated.
    const auto allocated = static_cast<std::uint64_t>(sourceStat.st_blocks) * 512;
    // The smaller of the two counts. The sparse file above counts 4096 bytes. A 100-byte file in 8
    // blocks counts 100.
    m_run.ledger.CountBytesWritten(std::min(static_cast<std::uint64_t>(sourceStat.st_size), allocated));
    // Only an entry already at the name would be set aside.
    if (copyStat != nullptr)
        CountSetAside(copy.nDirFd, copy.strName);
    m_run.ledger.Report(change, copy.strPath);
    m_run.ledger.FileDone(sourcePath);
}

void CPlanRecorder::CountSetAside(int folderFd, const std::string& name)
{
    // Without the option nothing is counted, and the entry below the name is not measured.
    if (m_run.options.bCountSetAside)
        m_run.ledger.CountSetAside(DiskUseAt(folderFd, name, m_run.destinationCalls));
}

void CPlanRecorder::PutFile(CWalk&, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                            const struct stat* copyStat)
{
    RecordFile(sourceStat, copyStat, copy, source.strPath);
}

std::optional<CLinkedCopy> CPlanRecorder::PutLinkedFile(const CPlace& source, const struct stat& sourceStat,
                                                        const CPlace& copy, const struct stat* copyStat,
                                                        const std::string& folderRelative)
{
    RecordFile(sourceStat, copyStat, copy, source.strPath);
    // No file was made, so the linked copy has no device or inode of its own.
    return CLinkedCopy{folderRelative, copy.strName, {}}; // the file's other names would be linked to it
}

bool CPlanRecorder::LinkName(const std::string&, const CLinkedCopy&, const CPlace& name, const struct stat* nameStat)
{
    if (nameStat != nullptr)
        CountSetAside(name.nDirFd, name.strName);
    // The linked name would be a regular file, whatever stands there now.
    m_run.ledger.Report(ChangeFor(nameStat, S_IFREG), name.strPath);
    // True lets the walk record the name and count its file done.
    return true;
}

void CPlanRecorder::PutSpecial(CWalk&, const CPlace&, const struct stat& sourceStat, const CPlace& copy,
                               const struct stat* copyStat, const std::string&)
{
    if (copyStat != nullptr)
        CountSetAside(copy.nDirFd, copy.strName);
    // A special entry counts no bytes and no file done.
    m_run.ledger.Report(ChangeFor(copyStat, sourceStat.st_mode), copy.strPath);
}

bool CPlanRecorder::OpenFolder(const CPlace& copy, bool isNew, bool exists, const std::string& realName, CFd* folder,
                               struct stat* folderStat)
{
    if (isNew) {
        // Something other than a folder at the name would be set aside for the new folder.
        if (exists)
            CountSetAside(copy.nDirFd, copy.strName);
        m_run.ledger.Report(exists ? EChange::KindChanged : EChange::Created, copy.strPath);
        // True with *folder left closed: the walk goes below with no folder of the copy open.
        return true;
    }
    return m_run.OpenCopyFolder(copy, realName, folder, folderStat);
}

void CPlanRecorder::RemoveStale(const CWalk& walk, int folderFd, const std::string& name)
{
    m_run.ledger.CountRemoved();
    CountSetAside(folderFd, name);
    m_run.ledger.Report(EChange::Removed, JoinPath(walk.strDestinationPath, name));
}
