#include "cli/ListCommands.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/PrintJson.h"
#include "cli/SavedItems.h"
#include "cli/TextTable.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "store/FormatDateTime.h"
#include "store/ProfileFile.h"
#include "store/ProfileOrder.h"

namespace {

std::string CreationText(const CZephyrcaskDoc& doc, int slot)
{
    return FormatDateTime(doc.m_nCreatedMonth[slot], doc.m_nCreatedDay[slot], doc.m_nCreatedYear[slot],
                          doc.m_nCreatedHour[slot], doc.m_nCreatedMinute[slot], doc.m_nCreatedSecond[slot]);
}

const char* KindText(EItemKind kind)
{
    return kind == EItemKind::Folder ? "folder" : "file";
}

} // namespace

int PrintProfiles(const CZephyrcaskDoc& doc, bool asJson, std::ostream& out)
{
    nlohmann::json json = nlohmann::json::array();
    CTextTable table({"SLOT", "CREATED", "NAME", "COMMENT"});
    for (const int slot : ProfilesInCreationOrder(doc)) {
        const std::string created = CreationText(doc, slot);
        json.push_back({{"slot", slot},
                        {"name", doc.m_strProfileName[slot]},
                        {"created", created},
                        {"comment", doc.m_strComment[slot]}});
        table.AddRow({std::to_string(slot), created, doc.m_strProfileName[slot], doc.m_strComment[slot]});
    }
    asJson ? PrintJson(json, out) : table.Print(out);
    return kExitOk;
}

int PrintProfileNames(const CZephyrcaskDoc& doc, std::ostream& out)
{
    for (const int slot : ProfilesInCreationOrder(doc))
        out << doc.m_strProfileName[slot] << '\n';
    return kExitOk;
}

int PrintItems(const CZephyrcaskDoc& doc, const std::string& name, bool asJson, std::ostream& out, std::ostream& err)
{
    const int slot = FindProfileByName(doc, name, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    std::vector<CProfileItem> items;
    if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
        return code;
    nlohmann::json json = nlohmann::json::array();
    CTextTable table({"KIND", "FROM", "TO"});
    for (const CProfileItem& item : items) {
        json.push_back({{"from", item.strFrom}, {"to", item.strTo}, {"kind", KindText(item.kind)}});
        table.AddRow({KindText(item.kind), item.strFrom, item.strTo});
    }
    asJson ? PrintJson(json, out) : table.Print(out);
    return kExitOk;
}

int PrintLog(const CBackupLog& log, bool asJson, std::ostream& out)
{
    nlohmann::json json = nlohmann::json::array();
    CTextTable table({"TYPE", "DATE/TIME", "PROFILE", "FILES", "FOLDERS"});
    for (const CLogRecord& record : log.Records()) {
        json.push_back({{"type", record.strType},
                        {"time", record.strDateTime},
                        {"profile", record.strProfile},
                        {"files", record.strFiles},
                        {"folders", record.strFolders}});
        table.AddRow({record.strType, record.strDateTime, record.strProfile, record.strFiles, record.strFolders});
    }
    asJson ? PrintJson(json, out) : table.Print(out);
    return kExitOk;
}
