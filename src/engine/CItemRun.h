#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/CRunHost.h"
#include "store/ProfileFile.h"
#include "platform/FileSystem.h"

class CZephyrcaskDoc;

// A backup or a restore: copies every row (its from path to its to path; a restore's rows hold each
// item's two paths the other way round), drives the host's status and progress, and records the run
// in the log.
class CItemRun
{
public:
    // The question a restore asks before it overwrites anything.
    static const char* const kRestoreWarningCaption;
    static const char* const kRestoreWarningText;

    CItemRun(CRunHost& host, CZephyrcaskDoc& doc, const std::vector<CProfileItem>& rows);

    // Copies each from path to its to path; ends showing "Finished" with the page ready again.
    void RunBackup();
    // After the user confirms the warning, copies each copy back over its original; ends "Successful".
    void RunRestore();

    // What the last run did, all items together.
    struct CSummary
    {
        CMirrorCounts counts;
        double dSeconds = 0;
    };
    const CSummary& Summary() const { return m_summary; }

private:
    bool Start(const char* noProfileText);
    void CopyRows();
    void CopyItem(int row, const std::string& source, const std::string& destination);
    EItemOutcome CopyFoundItem(const std::string& source, const CRootEntry& from, const std::string& destination,
                               CMirrorCounts* counts);
    // An item whose copy lands where an earlier item's copy does, or inside or around it, is refused.
    void FindSharedCopies();
    EItemOutcome RefuseSharedCopy(int earlierRow, const std::string& source);
    std::string FromPathOf(int row) const;
    std::string ToPathOf(int row) const;
    void Step();
    void FlushDestinations();
    void Finish(ERunKind kind);

    CRunHost& m_host;
    CZephyrcaskDoc& m_doc;
    const std::vector<CProfileItem>& m_rows;
    int m_nSteps = 0;
    CSummary m_summary;
    int m_nFiles = 0;
    int m_nFolders = 0;
    ERunKind m_kind = ERunKind::Backup;
    std::vector<int> m_sharedWith;              // for each row, the earlier row whose copy it would share, or -1
    std::set<std::string> m_destinationFolders; // where this run wrote, to be flushed at its end
};
