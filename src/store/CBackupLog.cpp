/*
 * Moves the backup log's records between memory and the log file: a count, then five strings per
 * record. Loading clears the list first and keeps the records read before a cut. Saving writes the
 * whole list through a store archive and calls the document before Close replaces the file.
 * Appending stamps the document's clock and builds a record from its fields.
 */
#include "store/CBackupLog.h"

#include <array>
#include <cerrno>
#include <optional>

#include "platform/CMessageBoxService.h"
#include "store/CArchive.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/FormatDateTime.h"

namespace {

// A record's five texts in file order, for reading into and writing from.
template <class Record> auto TextsOf(Record& record)
{
    // Reading and writing both walk this array, so their field order cannot drift apart.
    return std::array{&record.strType, &record.strDateTime, &record.strProfile, &record.strFiles, &record.strFolders};
}

} // namespace

void CBackupLog::LoadLog(const CZephyrcaskDoc& doc)
{
    m_records.clear();
    const std::string path = doc.GetLogFileName();
    int error = 0;
    std::optional<CArchive> archive = CArchive::OpenForLoad(path, &error);
    if (!archive) {
        // A missing file is not noted as unread, while any other open failure is; both are
        // reported and leave the list empty.
        if (error != ENOENT)
            doc.NoteUnreadFile(path);
        doc.ReportUnopenedDataFile("Cannot open Zephyrcask Log file !! ERROR 6432");
        return;
    }
    try {
        ReadRecords(*archive);
        archive->Close();
    } catch (const CDataFileError&) {
        doc.NoteUnreadFile(path);
        throw;
    }
}

void CBackupLog::ReadRecords(CArchive& archive)
{
    // A count of zero or below reads no records.
    const std::int32_t count = archive.ReadInt();
    for (std::int32_t i = 0; i < count; ++i) {
        CLogRecord record;
        for (std::string* text : TextsOf(record))
            *text = archive.ReadString();
        m_records.push_back(std::move(record));
    }
}

void CBackupLog::SaveLog(const CZephyrcaskDoc& doc)
{
    const std::string path = doc.GetLogFileName();
    CArchive archive = CArchive::OpenForStore(path);
    archive.WriteInt(static_cast<std::int32_t>(m_records.size()));
    for (const CLogRecord& record : m_records) {
        for (const std::string* text : TextsOf(record))
            archive.WriteString(*text);
    }
    // This comes before Close, so it runs while the old log file is still in place.
    doc.SetAsideIfUnread(path);
    archive.Close();
}

void CBackupLog::AppendLogRecord(CZephyrcaskDoc& doc, ERunKind kind)
{
    doc.StampNow();
    // The profile name is taken only for an index inside the slots; otherwise the record's profile
    // text is empty.
    const bool hasOpenedSlot = doc.m_nOpenedProfile >= 0 && doc.m_nOpenedProfile < kProfileSlotCount;
    m_records.push_back({kind == ERunKind::Backup ? "B" : "R",
                         FormatDateTime(doc.m_nStampMonth, doc.m_nStampDay, doc.m_nStampYear, doc.m_wStampHour,
                                        doc.m_wStampMinute, doc.m_wStampSecond),
                         hasOpenedSlot ? doc.m_strProfileName[doc.m_nOpenedProfile] : std::string(),
                         doc.m_strLastRunFiles, doc.m_strLastRunFolders});
}
