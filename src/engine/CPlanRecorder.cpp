#include "engine/CPlanRecorder.h"

#include <algorithm>
#include <cstdint>

#include "platform/Paths.h"

void CPlanRecorder::RecordFile(const struct stat& sourceStat, const struct stat* copyStat, const std::string& copyPath,
                               const std::string& sourcePath)
{
    const EChange change = ChangeFor(copyStat, sourceStat.st_mode);
    m_run.ledger.CountPlaced(change);
    const auto allocated = static_cast<std::uint64_t>(sourceStat.st_blocks) * 512;
    m_run.ledger.CountBytesWritten(std::min(static_cast<std::uint64_t>(sourceStat.st_size), allocated));
    m_run.ledger.Report(change, copyPath);
    m_run.ledger.FileDone(sourcePath);
}

void CPlanRecorder::PutFile(CWalk&, const CPlace& source, const struct stat& sourceStat, const CPlace& copy,
                            const struct stat* copyStat)
{
    RecordFile(sourceStat, copyStat, copy.strPath, source.strPath);
}

std::optional<CLinkedCopy> CPlanRecorder::PutLinkedFile(const CPlace& source, const struct stat& sourceStat,
                                                        const CPlace& copy, const struct stat* copyStat,
                                                        const std::string& folderRelative)
{
    RecordFile(sourceStat, copyStat, copy.strPath, source.strPath);
    return CLinkedCopy{folderRelative, copy.strName, {}}; // the file's other names would be linked to it
}

bool CPlanRecorder::LinkName(const std::string&, const CLinkedCopy&, const CPlace& name, const struct stat* nameStat)
{
    m_run.ledger.Report(ChangeFor(nameStat, S_IFREG), name.strPath);
    return true;
}

void CPlanRecorder::PutSpecial(CWalk&, const CPlace&, const struct stat& sourceStat, const CPlace& copy,
                               const struct stat* copyStat, const std::string&)
{
    m_run.ledger.Report(ChangeFor(copyStat, sourceStat.st_mode), copy.strPath);
}

bool CPlanRecorder::OpenFolder(const CPlace& copy, bool isNew, bool exists, const std::string& realName, CFd* folder,
                               struct stat* folderStat)
{
    if (isNew) {
        m_run.ledger.Report(exists ? EChange::KindChanged : EChange::Created, copy.strPath);
        return true;
    }
    return m_run.OpenCopyFolder(copy, realName, folder, folderStat);
}

void CPlanRecorder::RemoveStale(const CWalk& walk, const std::string& name)
{
    m_run.ledger.CountRemoved();
    m_run.ledger.Report(EChange::Removed, JoinPath(walk.strDestinationPath, name));
}
