#pragma once

#include "engine/CMirrorRun.h"
#include "engine/MirrorApplier.h"

// A plan's applier: records each change the walk decides on, with what it would count, and writes
// nothing. Files of a folder the plan would make are reported as created below it.
class CPlanRecorder final : public CMirrorApplier
{
public:
    explicit CPlanRecorder(CMirrorRun& run) : m_run(run) {}

    bool Writes() const override { return false; }
    void KeepEntry(const CPlace&, const struct stat&, const CPlace&, const struct stat&) override {}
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
    void SendFiles(CWalk&) override {}
    void CompleteFolder(CWalk&, const CFolderFrame&) override {}
    void DropLeftover(int, const std::string&) override {}
    void Finish(const std::string&) override {}

private:
    // Counts the entry name of the copy's folder folderFd that the run would set aside, when it keeps
    // versions: with everything below it, as it takes room there.
    void CountSetAside(int folderFd, const std::string& name);
    // Counts and reports a file the run would write; a run counts the bytes it writes, a plan the data
    // the file holds (a sparse file's holes are never written).
    void RecordFile(const struct stat& sourceStat, const struct stat* copyStat, const CPlace& copy,
                    const std::string& sourcePath);

    CMirrorRun& m_run;
};
