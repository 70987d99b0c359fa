#include "cli/SettingsCommand.h"

#include <ostream>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"
#include "store/Settings.h"

int SettingsCommand(CCliDatabase& data, const std::optional<std::string>& key, const std::optional<std::string>& value,
                    std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    const std::string& folder = doc.m_strDatabaseFolder;
    if (key && *key != kBackupToTrashKey) {
        err << "zephyrcask-cli: there is no setting \"" << *key << "\"; the settings are: " << kBackupToTrashKey
            << '\n';
        return kExitUsage;
    }
    if (key && !value) {
        err << "zephyrcask-cli: give " << *key << " a value: yes or no\n";
        return kExitUsage;
    }
    if (value && *value != "yes" && *value != "no") {
        err << "zephyrcask-cli: " << *key << " is yes or no, not \"" << *value << "\"\n";
        return kExitUsage;
    }
    try {
        CSettings settings = LoadSettings(folder);
        if (!value) {
            out << kBackupToTrashKey << '=' << (settings.bBackupToTrash ? "yes" : "no") << '\n';
            return kExitOk;
        }
        const CInstanceLock lock(folder);
        if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
            return code;
        settings.bBackupToTrash = *value == "yes";
        SaveSettings(folder, settings);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    return kExitOk;
}
