#include "cli/SettingsCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"
#include "store/Settings.h"

CSettingsCommand::CSettingsCommand() : CCommand("settings", "Print the settings, or change one: settings KEY yes|no") {}

void CSettingsCommand::DeclareOptions(CLI::App& command)
{
    command.add_option("KEY", m_optKey, "keep-versions: a backup keeps what it replaces or removes as versions beside the copy");
    command.add_option("VALUE", m_optValue, "yes or no");
}

int CSettingsCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    const std::string& folder = doc.m_strDatabaseFolder;
    if (m_optKey && *m_optKey != kKeepVersionsKey) {
        err << "zephyrcask-cli: there is no setting \"" << *m_optKey << "\"; the settings are: " << kKeepVersionsKey
            << '\n';
        return kExitUsage;
    }
    if (m_optKey && !m_optValue) {
        err << "zephyrcask-cli: give " << *m_optKey << " a value: yes or no\n";
        return kExitUsage;
    }
    if (m_optValue && *m_optValue != "yes" && *m_optValue != "no") {
        err << "zephyrcask-cli: " << *m_optKey << " is yes or no, not \"" << *m_optValue << "\"\n";
        return kExitUsage;
    }
    try {
        CSettings settings = LoadSettings(folder);
        if (!m_optValue) {
            out << kKeepVersionsKey << '=' << (settings.bKeepVersions ? "yes" : "no") << '\n';
            return kExitOk;
        }
        const CInstanceLock lock(folder);
        if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
            return code;
        settings.bKeepVersions = *m_optValue == "yes";
        SaveSettings(folder, settings);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    return kExitOk;
}
