#pragma once

#include <string>
#include <vector>

#include "store/CBackupLog.h"
#include "store/RunFailures.h"

class CZephyrcaskDoc;

// Beside the log file in the database folder: what the log's failed runs did not copy. The log file keeps
// its format, so the details go to a text file of their own (see LogFailuresText.h).
constexpr const char* kLogFailuresFileName = "ZCLogFailures.txt";

// The failed items of the log's runs: in memory one list per log record, in the log's order, empty for a
// run that went well. The file holds the failed runs' lists alone, each under its record's key.
class CRunFailureLog
{
public:
    // Reads the file of the document's folder and gives each record its list; the lists of records no
    // longer in the log are dropped. A missing file means no run failed. One that cannot be read whole
    // never stops the log, which then shows without what could not be read: the file itself is set aside
    // rather than replaced when it is next written, and the problem comes back in words for the user
    // (empty when there is none).
    std::string Load(const CZephyrcaskDoc& doc, const std::vector<CLogRecord>& records);
    // The log's last record was just appended for a run with these failures: when there are any, the file
    // is written at once, since a failed run's details matter even if the program is stopped before the
    // log is saved. Returns why it could not be written, in words for the user (empty when it was); the
    // record keeps its list in memory all the same.
    std::string RecordLast(const CZephyrcaskDoc& doc, const std::vector<CLogRecord>& records,
                           const std::vector<CItemFailure>& failures);
    // The record at row was deleted from the log.
    void Erase(std::size_t row);
    // Replaces the file with the lists of the records' failed runs; a failed run whose record is gone is
    // dropped with it. With no failed run and no file, nothing is written. Throws CFileError.
    void Save(const CZephyrcaskDoc& doc, const std::vector<CLogRecord>& records) const;
    // The file is set aside rather than replaced when it is next written: the log itself could not be
    // read whole, and the details of its lost records may be wanted with it.
    static void KeepAsideWhenWritten(const CZephyrcaskDoc& doc);

    // The failed items of the record at row; empty for a run that went well.
    const std::vector<CItemFailure>& FailuresOf(std::size_t row) const;

private:
    std::vector<std::vector<CItemFailure>> m_failures;
};
