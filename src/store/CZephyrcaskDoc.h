#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/CClock.h"
#include "platform/CSystemFolders.h"

class CArchive;
class CDataFileError;
class CMessageBoxService;

constexpr int kProfileSlotCount = 20;
constexpr const char* kApplicationTitle = "Zephyrcask";

// The program's one shared data object: the profile catalogue of 20 slots, the database folder, the
// opened profile and the bookkeeping the pages hand each other. The pages read and write its fields
// directly. The catalogue is kept in the database file, written only when the window closes.
class CZephyrcaskDoc
{
public:
    // The message boxes are the application's (caption "Zephyrcask").
    CZephyrcaskDoc(CMessageBoxService& messageBoxes, const CClock& clock, CSystemFolders systemFolders);

    // Start-up: finds the database folder through the path file, setting up a first run when there is
    // none, and loads the catalogue when the database file exists. Problems are shown, not thrown. A
    // session that only looks (a screenshot) reads what is there and creates or writes nothing.
    bool OnNewDocument(bool lookOnly = false);

    // Writes the 20 catalogue records in store mode, reads them over the slots in load mode.
    void Serialize(CArchive& archive);
    void LoadCatalogue(const std::string& path);
    void SaveCatalogue();

    void WritePathFile();
    // Gives the slot a new profile: its name and the moment it was made.
    void NameSlot(int slot, const std::string& name, const CLocalTime& created);
    // Creates the folder's log file holding no records. Throws CFileError.
    void CreateEmptyLog() const;
    void StampNow();

    // Opens the database folder to see that it is there. When it cannot be opened, says so (the folder
    // and the cause) and remembers it. Returns whether it could be opened.
    bool CheckDatabaseFolder();
    // The database folder turned out not to open (errno value): says so and remembers it.
    void DatabaseFolderFailed(int error);
    // False from a failed check until a check succeeds: nothing has been read from the folder then.
    bool IsDatabaseFolderOpen() const { return m_nDatabaseFolderError == 0; }
    // Whether the catalogue differs from what was last read at start-up or written.
    bool IsCatalogueChanged() const;

    std::string GetPathFileName() const;
    std::string GetDatabaseFileName() const;
    std::string GetLogFileName() const;

    // The lowest slot whose name equals name exactly, or -1.
    int FindProfile(std::string_view name) const;

    // An application message box; one that names no icon gets the exclamation icon.
    int AppMessageBox(const std::string& text, unsigned type = 0) const;
    // Shows a file or end-of-file error with the stop icon.
    void ReportDataFileError(const CDataFileError& error) const;
    // Shows the program's own message for a data file that cannot be opened for reading.
    void ReportUnopenedDataFile(const char* text) const;
    // How many problems with the data files (the folder, a file that cannot be opened, read or written)
    // have been reported: what the command-line tool's exit code follows.
    int DataFileProblems() const { return m_nDataFileProblems; }

    const CClock& Clock() const { return m_clock; }

    // A data file that exists but could not be read whole is never silently replaced: noted when it
    // fails to load, it is set aside ("<name>.unreadable-<time>") just before it is first written.
    void NoteUnreadFile(const std::string& path) const;
    void SetAsideIfUnread(const std::string& path) const;

    std::array<std::string, kProfileSlotCount> m_strProfileName;
    std::array<std::int32_t, kProfileSlotCount> m_nCreatedDay{};
    std::array<std::int32_t, kProfileSlotCount> m_nCreatedMonth{};
    std::array<std::int32_t, kProfileSlotCount> m_nCreatedYear{};
    std::array<std::int32_t, kProfileSlotCount> m_nCreatedHour{};
    std::array<std::int32_t, kProfileSlotCount> m_nCreatedMinute{};
    std::array<std::int32_t, kProfileSlotCount> m_nCreatedSecond{};
    std::array<std::string, kProfileSlotCount> m_strComment;
    std::string m_strDatabaseFolder;
    std::int32_t m_nOpenedProfile = -1;
    std::int32_t m_nStampDay = 0;
    std::int32_t m_nStampMonth = 0;
    std::int32_t m_nStampYear = 0;
    std::uint16_t m_wStampHour = 0;
    std::uint16_t m_wStampMinute = 0;
    std::uint16_t m_wStampSecond = 0;
    bool m_bProfileOpened = false;
    bool m_bProfileModified = false;
    std::string m_strLastRunFiles;
    std::string m_strLastRunFolders;
    std::string m_strTitle;

private:
    void ResolveDatabaseFolder(bool lookOnly);
    bool ReadPathFile(const std::string& path);
    void SetUpDefaultFolder(bool writePathFile, bool lookOnly);
    void LoadCatalogueIfPresent();

    CMessageBoxService& m_messageBoxes;
    const CClock& m_clock;
    CSystemFolders m_systemFolders;
    mutable std::set<std::string> m_unreadFiles;
    mutable int m_nDataFileProblems = 0;
    int m_nDatabaseFolderError = 0;
    // The catalogue as last read or written, to tell whether closing has anything to keep.
    using CTexts = std::array<std::string, kProfileSlotCount>;
    using CNumbers = std::array<std::int32_t, kProfileSlotCount>;
    std::tuple<CTexts, CNumbers, CNumbers, CNumbers, CNumbers, CNumbers, CNumbers, CTexts> m_savedCatalogue;
};
