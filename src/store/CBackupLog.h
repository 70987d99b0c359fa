#pragma once

#include <string>
#include <vector>

class CArchive;
class CZephyrcaskDoc;

// One finished run: five texts, in the order the log file and the Log / Restore page hold them.
struct CLogRecord
{
    std::string strType;     // "B" backup, "R" restore
    std::string strDateTime; // FormatDateTime of the moment it was appended
    std::string strProfile;
    std::string strFiles;   // file items copied, in decimal
    std::string strFolders; // folder items copied, in decimal

    // The picture a row shows: 0 for a backup, 1 for anything else.
    int ImageIndex() const { return strType == "B" ? 0 : 1; }

    bool operator==(const CLogRecord&) const = default;
};

enum class ERunKind
{
    Backup = 0,
    Restore = 1
};

// The backup log: the record list in memory, read from the log file at start-up and written back whole
// when the window closes.
class CBackupLog
{
public:
    // Reads the log file of the document's folder into the list. A file that cannot be opened is
    // reported ("ERROR 6432") and leaves the list empty; one cut short keeps the records read before
    // the cut and throws the end-of-file error.
    void LoadLog(const CZephyrcaskDoc& doc);
    // Appends the records of a log file's values, read from an archive in load mode.
    void ReadRecords(CArchive& archive);
    // Replaces the log file of the document's folder with the list; throws CFileError.
    void SaveLog(const CZephyrcaskDoc& doc);
    // Appends the record of a run that just ended, stamped now, with the document's last-run counts.
    void AppendLogRecord(CZephyrcaskDoc& doc, ERunKind kind);

    const std::vector<CLogRecord>& Records() const { return m_records; }
    std::vector<CLogRecord>& Records() { return m_records; }

private:
    std::vector<CLogRecord> m_records;
};
