/*
 * Prints every setting as name=value, or parses, checks and saves one setting given as KEY VALUE.
 * Keys come from the SettingKeys table, whose entries give each setting's name, meaning, allowed
 * values and get and set functions. The folder's instance lock is taken only right before saving,
 * so printing needs no lock.
 */
#include "cli/SettingsCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "platform/CInstanceLock.h"
#include "platform/TextList.h"
#include "store/CDataFileError.h"
#include "store/Settings.h"

namespace {

// The settings' names, for messages: "a, b and c".
std::string SettingNames()
{
    std::vector<std::string> names;
    for (const CSettingKey& key : SettingKeys())
        names.emplace_back(key.pszName);
    return ListInWords(names);
}

// Each setting's name and meaning, for help.
std::string SettingMeanings()
{
    std::string meanings;
    for (const CSettingKey& key : SettingKeys())
        meanings += std::string(meanings.empty() ? "" : "; ") + key.pszName + ": " + key.pszMeaning;
    return meanings;
}

} // namespace

CSettingsCommand::CSettingsCommand() : CCommand("settings", "Print the settings, or change one: settings KEY VALUE") {}

void CSettingsCommand::DeclareOptions(CLI::App& command)
{
    command.add_option("KEY", m_optKey, SettingMeanings());
    command.add_option("VALUE", m_optValue, "yes or no, or a number");
}

int CSettingsCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    const std::string& folder = doc.m_strDatabaseFolder;
    // An unknown key is reported with the full list before anything is read.
    const CSettingKey* key = m_optKey ? FindSettingKey(*m_optKey) : nullptr;
    if (m_optKey && key == nullptr) {
        err << "zephyrcask-cli: there is no setting \"" << *m_optKey << "\"; the settings are: " << SettingNames()
            << '\n';
        return kExitUsage;
    }
    // CLI11 fills KEY before VALUE, so a value never comes without a key, and key is not null
    // wherever a value is used below.
    if (m_optKey && !m_optValue) {
        err << "zephyrcask-cli: give " << *m_optKey << " a value: " << key->pszValues << '\n';
        return kExitUsage;
    }
    try {
        CSettings settings = LoadSettings(folder);
        if (!m_optValue) {
            for (const CSettingKey& each : SettingKeys())
                out << each.pszName << '=' << each.pGet(settings) << '\n';
            return kExitOk;
        }
        // The value is parsed before the lock is taken, so a bad value is refused without taking
        // it.
        if (!key->pSet(settings, *m_optValue)) {
            err << "zephyrcask-cli: " << *m_optKey << " is " << key->pszValues << ", not \"" << *m_optValue << "\"\n";
            return kExitUsage;
        }
        // The lock lasts to the end of the try block and covers SaveSettings; a refusal returns
        // the code that RefuseUnlessHeld chose.
        const CInstanceLock lock(folder);
        if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
            return code;
        // The other settings are written back as they were loaded, so only this key changes.
        SaveSettings(folder, settings);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    return kExitOk;
}
