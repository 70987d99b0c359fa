#pragma once

#include <optional>
#include <string>
#include <vector>

// How long a copy's earlier versions are kept: every backup's for the first days, then the last backup's
// of each day for the months after, and the last of each month beyond.
struct CKeepingRule
{
    int nAllDays = 30;
    int nDailyMonths = 6;
};

// Choices kept beside the data files of a database folder, in a file of their own ("key=value" lines),
// so that the data files stay as they are.
struct CSettings
{
    // What a backup replaces or removes in the copies is kept as versions beside them, with what it
    // created, instead of being deleted.
    bool bKeepVersions = true;
    CKeepingRule keeping;
};

// The settings of a database folder; a folder without the file has the defaults, and lines this
// version does not know are passed over. Throws CFileError when the file is there but cannot be read.
CSettings LoadSettings(const std::string& databaseFolder);
// Replaces the file whole or not at all; throws CFileError naming it.
void SaveSettings(const std::string& databaseFolder, const CSettings& settings);

class CZephyrcaskDoc;

// How the doc's backups keep versions; nothing when they keep none. A settings file that cannot be read is
// reported, and the defaults hold: versions are kept, and keeping too much loses nothing.
std::optional<CKeepingRule> BackupVersionKeeping(CZephyrcaskDoc& doc);

// One setting by the name the file and the command line give it.
struct CSettingKey
{
    const char* pszName;
    const char* pszMeaning; // what it does, for help
    const char* pszValues;  // what it takes, for messages: "yes or no"
    bool (*pSet)(CSettings& settings, const std::string& value); // false: a value it does not take
    std::string (*pGet)(const CSettings& settings);
};
// Every setting, in the order the file and the command line list them.
const std::vector<CSettingKey>& SettingKeys();
// The setting named name; nullptr for none.
const CSettingKey* FindSettingKey(const std::string& name);

constexpr const char* kKeepVersionsKey = "keep-versions";
