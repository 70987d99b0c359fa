/*
 * Keeps one list of failed items for each log record, row for row with the log, and stores the
 * non-empty lists in a text file beside it. A record and a file entry are matched by a key of
 * type, date-time, profile and the record's count among earlier records with those three, so
 * identical records stay apart. Load rebuilds the rows from the file, and RecordLast adds the
 * newest row and saves at once. Erase must follow each deleted record to keep the rows aligned,
 * and Save rewrites the file from the current rows.
 */
#include "store/RunFailureLog.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>
#include <tuple>

#include "platform/FileSystem.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "store/CFileByteSource.h"
#include "store/CZephyrcaskDoc.h"
#include "store/LogFailuresText.h"

namespace {

using CRecordKey = std::tuple<std::string_view, std::string_view, std::string_view, int>;

std::string FailuresFileName(const CZephyrcaskDoc& doc)
{
    return doc.m_strDatabaseFolder + kLogFailuresFileName;
}

// Calls visit(row, key) for each record, its key counting the records before it of the same type,
// date-time and profile.
template <class Visit> void ForEachKey(const std::vector<CLogRecord>& records, Visit visit)
{
    // Its string_views point into records, which outlive the map within this call.
    std::map<std::tuple<std::string_view, std::string_view, std::string_view>, int> seen;
    for (std::size_t row = 0; row < records.size(); ++row) {
        const CLogRecord& record = records[row];
        // The first record of a triple gets 1, so two records with the same type, date-time and
        // profile get 1 and 2.
        const int occurrence = ++seen[{record.strType, record.strDateTime, record.strProfile}];
        visit(row, CRecordKey{record.strType, record.strDateTime, record.strProfile, occurrence});
    }
}

// The whole file; throws CDataFileError.
std::string ReadFileText(const std::string& path, int* openError)
{
    const std::unique_ptr<CFileByteSource> source = CFileByteSource::Open(path, openError);
    if (!source)
        return {};
    // Sized from what remains before reading, and a shorter read throws the end-of-file error.
    std::string text(static_cast<std::size_t>(source->Remaining()), '\0');
    if (!source->ReadExact(text.data(), text.size()))
        throw CEndOfFileError();
    return text;
}

} // namespace

std::string CRunFailureLog::Load(const CZephyrcaskDoc& doc, const std::vector<CLogRecord>& records)
{
    // Every row starts empty, so a missing or unreadable file leaves all runs without failures.
    m_failures.assign(records.size(), {});
    const std::string path = FailuresFileName(doc);
    CParsedLogFailures parsed;
    try {
        int openError = 0;
        const std::string text = ReadFileText(path, &openError);
        if (openError == ENOENT)
            return {};
        if (openError != 0)
            throw CFileError::FromErrno(openError, path);
        parsed = ParseLogFailures(text);
    } catch (const CDataFileError& error) {
        doc.NoteUnreadFile(path);
        return std::string("The failed items of the log's runs could not be read: ") + error.what();
    }

    // The pointers point into parsed.entries, which stays alive until Load returns. For a
    // duplicate key, emplace keeps the first entry.
    std::map<CRecordKey, std::vector<CItemFailure>*> byKey;
    for (CLogFailuresEntry& entry : parsed.entries)
        byKey.emplace(CRecordKey{entry.strType, entry.strDateTime, entry.strProfile, entry.nOccurrence},
                      &entry.failures);
    if (!byKey.empty()) {
        ForEachKey(records, [&](std::size_t row, const CRecordKey& key) {
            if (const auto found = byKey.find(key); found != byKey.end())
                m_failures[row] = std::move(*found->second);
        });
    }
    // Zero means no damaged line. Otherwise the entries already read are kept, and the file is
    // marked to be set aside.
    if (parsed.nFirstDamagedLine == 0)
        return {};
    doc.NoteUnreadFile(path);
    return "Line " + std::to_string(parsed.nFirstDamagedLine) + " of " + path +
           " is damaged: some failed items of the log's runs could not be read from it. It will be kept as it is, "
           "under another name, before it is next written.";
}

std::string CRunFailureLog::RecordLast(const CZephyrcaskDoc& doc, const std::vector<CLogRecord>& records,
                                       const std::vector<CItemFailure>& failures)
{
    // Resizes to the log, whose last row is the record just appended. records must not be empty.
    m_failures.resize(records.size());
    m_failures.back() = failures;
    // A clean run changes nothing in the file, which holds failed runs only.
    if (failures.empty())
        return {};
    try {
        Save(doc, records);
    } catch (const CDataFileError& error) {
        return std::string("The failed items of this run could not be saved: ") + error.what();
    }
    return {};
}

void CRunFailureLog::Erase(std::size_t row)
{
    if (row < m_failures.size())
        m_failures.erase(m_failures.begin() + static_cast<std::ptrdiff_t>(row));
}

void CRunFailureLog::Save(const CZephyrcaskDoc& doc, const std::vector<CLogRecord>& records) const
{
    std::vector<CLogFailuresEntry> entries;
    const bool anyFailed =
        std::any_of(m_failures.begin(), m_failures.end(), [](const auto& list) { return !list.empty(); });
    if (anyFailed) {
        ForEachKey(records, [&](std::size_t row, const CRecordKey& key) {
            if (row < m_failures.size() && !m_failures[row].empty())
                entries.push_back({std::string(std::get<0>(key)), std::string(std::get<1>(key)),
                                   std::string(std::get<2>(key)), std::get<3>(key), m_failures[row]});
        });
    }
    const std::string path = FailuresFileName(doc);
    // If the failures are gone but the file is present, it is rewritten empty so stale entries do
    // not come back.
    if (entries.empty() && GetEntryType(path) == EEntryType::Missing)
        return;
    CAtomicFile file(path);
    file.Write(FormatLogFailures(entries));
    // Runs before Commit, while the old file still has its own name.
    doc.SetAsideIfUnread(path);
    file.Commit();
}

void CRunFailureLog::KeepAsideWhenWritten(const CZephyrcaskDoc& doc)
{
    doc.NoteUnreadFile(FailuresFileName(doc));
}

const std::vector<CItemFailure>& CRunFailureLog::FailuresOf(std::size_t row) const
{
    static const std::vector<CItemFailure> none;
    // A row past the lists gets the static empty list, a reference that stays valid.
    return row < m_failures.size() ? m_failures[row] : none;
}
