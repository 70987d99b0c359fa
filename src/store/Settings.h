#pragma once

#include <string>

// Choices kept beside the data files of a database folder, in a file of their own ("key=value" lines),
// so that the data files stay as they are.
struct CSettings
{
    // What a backup replaces or removes in the copies is kept as versions beside them, with what it
    // created, instead of being deleted.
    bool bKeepVersions = true;
};

// The settings of a database folder; a folder without the file has the defaults, and lines this
// version does not know are passed over. Throws CFileError when the file is there but cannot be read.
CSettings LoadSettings(const std::string& databaseFolder);
// Replaces the file whole or not at all; throws CFileError naming it.
void SaveSettings(const std::string& databaseFolder, const CSettings& settings);

class CZephyrcaskDoc;

// Whether the doc's backups keep versions. A settings file that cannot be read is reported, and versions
// are kept: keeping too much loses nothing.
bool BackupKeepsVersions(CZephyrcaskDoc& doc);

// "keep-versions": the settings by the names the file and the command line give them.
constexpr const char* kKeepVersionsKey = "keep-versions";
