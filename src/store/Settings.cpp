/*
 * Reads and writes a database folder's settings file as key=value lines through one table. Each
 * key in the table pairs a setter that checks and parses a value with a getter that formats it.
 * LoadSettings looks up each line's key in that table, and SaveSettings writes every key in table
 * order, so a key added to the table is read and written with no other change.
 */
#include "store/Settings.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/Paths.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/DataFileNames.h"

namespace {

std::string SettingsPath(const std::string& databaseFolder)
{
    return WithTrailingSeparator(databaseFolder) + kSettingsFileName;
}

// The file is small; anything larger is not ours.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

bool SetYesNo(bool* field, const std::string& value)
{
    // Only lowercase yes or no, exactly. Anything else leaves the field unchanged.
    if (value != "yes" && value != "no")
        return false;
    *field = value == "yes";
    return true;
}

bool SetWhole(int* field, const std::string& value, int most)
{
    // At most six digits and no sign, so std::stoi cannot overflow int. "36501" then fails the
    // bound, "-1" and "" fail here, and "0" is taken.
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::stoi(value);
    if (number > most)
        return false;
    *field = number;
    return true;
}

// The table's order is the order in which SaveSettings writes the lines.
const std::vector<CSettingKey> kSettingKeys = {
    {kKeepVersionsKey, "a backup keeps what it replaces or removes as versions beside the copy", "yes or no",
     [](CSettings& settings, const std::string& value) { return SetYesNo(&settings.bKeepVersions, value); },
     [](const CSettings& settings) { return std::string(settings.bKeepVersions ? "yes" : "no"); }},
    {"keep-all-versions-days", "every backup's versions are kept for this many days", "a number of days, 0 to 36500",
     [](CSettings& settings, const std::string& value) { return SetWhole(&settings.keeping.nAllDays, value, 36500); },
     [](const CSettings& settings) { return std::to_string(settings.keeping.nAllDays); }},
    {"keep-daily-versions-months", "then the last backup's of each day for this many months, and of each month after",
     "a number of months, 0 to 1200",
     [](CSettings& settings, const std::string& value) { return SetWhole(&settings.keeping.nDailyMonths, value, 1200); },
     [](const CSettings& settings) { return std::to_string(settings.keeping.nDailyMonths); }},
};

} // namespace

CSettings LoadSettings(const std::string& databaseFolder)
{
    const std::string path = SettingsPath(databaseFolder);
    const CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    CSettings settings;
    if (!fd.IsOpen()) {
        // A missing file gives the defaults, and any other open failure throws.
        if (errno == ENOENT)
            return settings;
        throw CFileError::FromErrno(errno, path);
    }
    // One read of at most 64 KiB, and anything past it is not read.
    std::string text(kMaxSettingsBytes, '\0');
    const ssize_t length = ::read(fd.Get(), text.data(), text.size());
    if (length < 0)
        throw CFileError::FromErrno(errno, path);
    text.resize(static_cast<std::size_t>(length));
    std::istringstream lines(text);
    // A file of an older version says backup-to-trash: it is passed over, and versions are kept, the
    // default; the next save writes keep-versions in its place. A value written by hand that a setting
    // does not take leaves its default.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        // Lines without '=' (such as the header) and unknown keys are skipped. The value is
        // everything after the first '=', so "a=b=c" gives "b=c". A value the setter refuses is
        // dropped.
        if (const CSettingKey* key = equals == std::string::npos ? nullptr : FindSettingKey(line.substr(0, equals)))
            key->pSet(settings, line.substr(equals + 1));
    }
    return settings;
}

std::optional<CKeepingRule> BackupVersionKeeping(CZephyrcaskDoc& doc)
{
    CSettings settings;
    try {
        settings = LoadSettings(doc.m_strDatabaseFolder);
    } catch (const CDataFileError& error) {
        // The error is reported, and settings keeps the defaults it was built with.
        doc.ReportDataFileError(error);
    }
    return settings.bKeepVersions ? std::optional(settings.keeping) : std::nullopt;
}

const std::vector<CSettingKey>& SettingKeys()
{
    return kSettingKeys;
}

const CSettingKey* FindSettingKey(const std::string& name)
{
    for (const CSettingKey& key : kSettingKeys) {
        // An exact, case-sensitive match.
        if (name == key.pszName)
            return &key;
    }
    return nullptr;
}

void SaveSettings(const std::string& databaseFolder, const CSettings& settings)
{
    CAtomicFile file(SettingsPath(databaseFolder));
    // A line without '=', which LoadSettings passes over.
    std::string text = "# Zephyrcask settings\n";
    for (const CSettingKey& key : kSettingKeys)
        text += std::string(key.pszName) + "=" + key.pGet(settings) + "\n";
    file.Write(text);
    file.Commit();
}
