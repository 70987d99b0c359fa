/*
 * Finds the database folder at start-up, through the path file or by setting up the default folder
 * when that file is missing or unreadable, then loads the catalogue from the database file if one
 * exists. Serialize moves the 20 slots through a CArchive in both directions. A snapshot of the
 * catalogue fields, retaken after loading and after each save, is what IsCatalogueChanged compares
 * against. Start-up catches its data file errors and shows them through the report methods, each
 * of which adds to the problem count. A file that failed to load is remembered, so the first save
 * over it sets it aside first.
 */
#include "store/CZephyrcaskDoc.h"

#include <cerrno>

#include "platform/CClock.h"
#include "platform/CMessageBoxService.h"
#include "platform/FileSystem.h"
#include "store/CArchive.h"
#include "store/CDataFileError.h"
#include "store/DataFileNames.h"
#include "store/SetAsideFile.h"

namespace {

// The program's own folders hold private data.
constexpr unsigned kPrivateFolderMode = 0700;

// One slot's record of the database file, in the order the file holds its values.
struct CCatalogueRecord
{
    std::string strName;
    std::int32_t nMonth, nDay, nYear, nHour, nMinute, nSecond;
    std::string strComment;

    // One call per value serves both reading and writing, so this order is the file's layout in
    // both directions.
    void Transfer(CArchive& archive)
    {
        archive.Transfer(strName);
        archive.Transfer(nMonth);
        archive.Transfer(nDay);
        archive.Transfer(nYear);
        archive.Transfer(nHour);
        archive.Transfer(nMinute);
        archive.Transfer(nSecond);
        archive.Transfer(strComment);
    }
};

// The catalogue's fields, as the values compared to tell whether it changed.
auto CatalogueFields(const CZephyrcaskDoc& doc)
{
    // std::tie gives references to the live arrays: assigning the result to m_savedCatalogue
    // copies their values, and comparing it reads them as they are now.
    return std::tie(doc.m_strProfileName, doc.m_nCreatedDay, doc.m_nCreatedMonth, doc.m_nCreatedYear,
                    doc.m_nCreatedHour, doc.m_nCreatedMinute, doc.m_nCreatedSecond, doc.m_strComment);
}

} // namespace

CZephyrcaskDoc::CZephyrcaskDoc(CMessageBoxService& messageBoxes, const CClock& clock, CSystemFolders systemFolders)
    : m_messageBoxes(messageBoxes), m_clock(clock), m_systemFolders(std::move(systemFolders))
{
}

// Returns true whatever happens. The snapshot is taken after loading, so the catalogue just read
// counts as unchanged.
bool CZephyrcaskDoc::OnNewDocument(bool lookOnly)
{
    m_strTitle = kApplicationTitle;
    m_bProfileOpened = false;
    ResolveDatabaseFolder(lookOnly);
    m_savedCatalogue = CatalogueFields(*this);
    return true;
}

// A missing path file means a first run, so the default folder is set up and a path file is
// written. A readable path file names the folder, and that folder's catalogue is loaded only if
// the folder opens.
void CZephyrcaskDoc::ResolveDatabaseFolder(bool lookOnly)
{
    const std::string pathFile = GetPathFileName();
    if (GetEntryType(pathFile) == EEntryType::Missing) {
        SetUpDefaultFolder(true, lookOnly);
        return;
    }
    if (ReadPathFile(pathFile)) {
        if (CheckDatabaseFolder())
            LoadCatalogueIfPresent();
        return;
    }
    // Without a readable path file nobody knows where the data is; working in the default folder keeps
    // every write away from the unknown folder, and the path file is left for the user to mend.
    SetUpDefaultFolder(false, lookOnly);
}

bool CZephyrcaskDoc::ReadPathFile(const std::string& path)
{
    // A file that will not open and one without a whole string both give false, and both leave
    // m_strDatabaseFolder unchanged.
    std::optional<CArchive> archive = CArchive::OpenForLoad(path);
    if (!archive) {
        ReportUnopenedDataFile("Cannot open PATH file !! ERROR 9564-0020");
        return false;
    }
    try {
        m_strDatabaseFolder = archive->ReadString();
        archive->Close();
        return true;
    } catch (const CDataFileError& error) {
        ReportDataFileError(error);
        return false;
    }
}

void CZephyrcaskDoc::SetUpDefaultFolder(bool writePathFile, bool lookOnly)
{
    m_strDatabaseFolder = m_systemFolders.m_strDefaultDatabaseFolder;
    if (lookOnly) {
        LoadCatalogueIfPresent();
        return;
    }
    try {
        // A failure is kept in m_nDatabaseFolderError, so IsDatabaseFolderOpen turns false. It is
        // also thrown, so the path file and the log are skipped.
        if (const int error = CreateFolderPath(m_strDatabaseFolder, kPrivateFolderMode); error != 0) {
            m_nDatabaseFolderError = error;
            throw CFileError::FromErrno(error, m_strDatabaseFolder);
        }
        if (writePathFile)
            WritePathFile();
        // A log left from an earlier set-up is kept: a new path file must not cost the history.
        if (GetEntryType(GetLogFileName()) == EEntryType::Missing)
            CreateEmptyLog();
    } catch (const CDataFileError& error) {
        ReportDataFileError(error);
    }
    // Tried even after a failed set-up; when there is no database file, the slots stay as they
    // were.
    LoadCatalogueIfPresent();
}

void CZephyrcaskDoc::LoadCatalogueIfPresent()
{
    const std::string path = GetDatabaseFileName();
    if (GetEntryType(path) != EEntryType::Missing)
        LoadCatalogue(path);
}

void CZephyrcaskDoc::Serialize(CArchive& archive)
{
    // The record starts as a copy of the slot, so storing writes the slot's values and loading
    // overwrites only the copy.
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        CCatalogueRecord record{m_strProfileName[slot], m_nCreatedMonth[slot], m_nCreatedDay[slot],
                                m_nCreatedYear[slot],   m_nCreatedHour[slot],  m_nCreatedMinute[slot],
                                m_nCreatedSecond[slot], m_strComment[slot]};
        record.Transfer(archive);
        if (archive.IsStoring())
            continue;
        // A record cut short is dropped whole, so the slot stays as it was.
        m_strProfileName[slot] = std::move(record.strName);
        m_nCreatedMonth[slot] = record.nMonth;
        m_nCreatedDay[slot] = record.nDay;
        m_nCreatedYear[slot] = record.nYear;
        m_nCreatedHour[slot] = record.nHour;
        m_nCreatedMinute[slot] = record.nMinute;
        m_nCreatedSecond[slot] = record.nSecond;
        m_strComment[slot] = std::move(record.strComment);
    }
}

void CZephyrcaskDoc::LoadCatalogue(const std::string& path)
{
    // Either failure notes the path, so the next SaveCatalogue sets the file aside rather than
    // writing over it. Slots read before a failure keep their new values.
    std::optional<CArchive> archive = CArchive::OpenForLoad(path);
    if (!archive) {
        NoteUnreadFile(path);
        ReportUnopenedDataFile("Cannot open database file !! ERROR 7328");
        return;
    }
    try {
        Serialize(*archive);
        archive->Close();
    } catch (const CDataFileError& error) {
        NoteUnreadFile(path);
        ReportDataFileError(error);
    }
}

void CZephyrcaskDoc::SaveCatalogue()
{
    const std::string path = GetDatabaseFileName();
    // The set-aside runs after Serialize and before Close. The snapshot is retaken only if nothing
    // before it threw, so a failed save still counts as changed.
    CArchive archive = CArchive::OpenForStore(path);
    Serialize(archive);
    SetAsideIfUnread(path);
    archive.Close();
    m_savedCatalogue = CatalogueFields(*this);
}

void CZephyrcaskDoc::WritePathFile()
{
    // On a first run the path file's folder may not exist yet.
    if (const int error = CreateFolderPath(m_systemFolders.m_strPathFileFolder, kPrivateFolderMode); error != 0)
        throw CFileError::FromErrno(error, GetPathFileName());
    CArchive archive = CArchive::OpenForStore(GetPathFileName());
    archive.WriteString(m_strDatabaseFolder);
    archive.Close();
}

bool CZephyrcaskDoc::CheckDatabaseFolder()
{
    // Overwrites any earlier error, so a successful check clears a failure noted before.
    m_nDatabaseFolderError = TryOpenFolder(m_strDatabaseFolder);
    if (m_nDatabaseFolderError != 0)
        DatabaseFolderFailed(m_nDatabaseFolderError);
    return m_nDatabaseFolderError == 0;
}

void CZephyrcaskDoc::DatabaseFolderFailed(int error)
{
    // Stored here too, since this method is public and can be called without CheckDatabaseFolder;
    // each call counts one problem.
    m_nDatabaseFolderError = error;
    ++m_nDataFileProblems;
    // An empty folder path is the path file's fault.
    const CFileError cause = m_strDatabaseFolder.empty() ? CFileError(EFileErrorCause::BadPath, GetPathFileName())
                                                         : CFileError::FromErrno(error, m_strDatabaseFolder);
    AppMessageBox(std::string("Zephyrcask cannot open its database folder:\n") + cause.what() +
                      "\nNothing was read from it. Choose another one with File > Set Zephyrcask database folder.",
                  MB_OK | MB_ICONSTOP);
}

bool CZephyrcaskDoc::IsCatalogueChanged() const
{
    return CatalogueFields(*this) != m_savedCatalogue;
}

void CZephyrcaskDoc::StampNow()
{
    // Hour, minute and second are narrowed to the 16 bits the stamp fields hold.
    const CLocalTime now = m_clock.Now();
    m_nStampDay = now.nDay;
    m_nStampMonth = now.nMonth;
    m_nStampYear = now.nYear;
    m_wStampHour = static_cast<std::uint16_t>(now.nHour);
    m_wStampMinute = static_cast<std::uint16_t>(now.nMinute);
    m_wStampSecond = static_cast<std::uint16_t>(now.nSecond);
}

void CZephyrcaskDoc::NoteUnreadFile(const std::string& path) const
{
    m_unreadFiles.insert(path);
}

void CZephyrcaskDoc::SetAsideIfUnread(const std::string& path) const
{
    // Once set aside, the path is forgotten, so later saves of it write normally.
    if (m_unreadFiles.count(path) == 0)
        return;
    SetAsideUnreadableFile(path, m_clock.Now());
    m_unreadFiles.erase(path);
}

std::string CZephyrcaskDoc::GetPathFileName() const
{
    // Plain concatenation, so the folder string must end in its separator.
    return m_systemFolders.m_strPathFileFolder + kPathFileName;
}

std::string CZephyrcaskDoc::GetDatabaseFileName() const
{
    // An empty folder leaves the bare file name, which is resolved against the working directory.
    return m_strDatabaseFolder + kDatabaseFileName;
}

std::string CZephyrcaskDoc::GetLogFileName() const
{
    return m_strDatabaseFolder + kLogFileName;
}

int CZephyrcaskDoc::FindProfile(std::string_view name) const
{
    // A name held by several slots gives the lowest slot; an empty name matches the first unnamed
    // slot.
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        if (m_strProfileName[slot] == name)
            return slot;
    }
    return -1;
}

int CZephyrcaskDoc::AppMessageBox(const std::string& text, unsigned type) const
{
    // MB_OK alone has no icon bits and so gets MB_ICONEXCLAMATION, while MB_OK | MB_ICONSTOP keeps
    // its stop icon.
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    return m_messageBoxes.Show(kApplicationTitle, text, type);
}

void CZephyrcaskDoc::ReportDataFileError(const CDataFileError& error) const
{
    ++m_nDataFileProblems;
    AppMessageBox(error.what(), MB_OK | MB_ICONSTOP);
}

void CZephyrcaskDoc::ReportUnopenedDataFile(const char* text) const
{
    ++m_nDataFileProblems;
    AppMessageBox(text, MB_OK);
}

void CZephyrcaskDoc::CreateEmptyLog() const
{
    // The log file's count of records, 0, and nothing after it.
    CArchive archive = CArchive::OpenForStore(GetLogFileName());
    archive.WriteInt(0);
    archive.Close();
}

// The comment is left as it was. slot must lie in 0 to 19, because the indexing is unchecked.
void CZephyrcaskDoc::NameSlot(int slot, const std::string& name, const CLocalTime& created)
{
    m_strProfileName[slot] = name;
    m_nCreatedDay[slot] = created.nDay;
    m_nCreatedMonth[slot] = created.nMonth;
    m_nCreatedYear[slot] = created.nYear;
    m_nCreatedHour[slot] = created.nHour;
    m_nCreatedMinute[slot] = created.nMinute;
    m_nCreatedSecond[slot] = created.nSecond;
}
