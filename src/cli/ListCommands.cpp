#include "cli/ListCommands.h"

#include <cstdint>
#include <ostream>
#include <vector>

#include "cli/CJsonWriter.h"
#include "cli/ExitCodes.h"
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

void WriteProfiles(const CZephyrcaskDoc& doc, std::ostream& out)
{
    CJsonWriter json(out);
    json.BeginArray();
    for (const int slot : ProfilesInCreationOrder(doc)) {
        json.BeginObject();
        json.Number("slot", static_cast<std::uint64_t>(slot));
        json.Text("name", doc.m_strProfileName[slot]);
        json.Text("created", CreationText(doc, slot));
        json.Text("comment", doc.m_strComment[slot]);
        json.End();
    }
    json.End();
}

void PrintProfileTable(const CZephyrcaskDoc& doc, std::ostream& out)
{
    CTextTable table({"SLOT", "CREATED", "NAME", "COMMENT"});
    for (const int slot : ProfilesInCreationOrder(doc))
        table.AddRow(
            {std::to_string(slot), CreationText(doc, slot), doc.m_strProfileName[slot], doc.m_strComment[slot]});
    table.Print(out);
}

void WriteItems(const std::vector<CProfileItem>& items, std::ostream& out)
{
    CJsonWriter json(out);
    json.BeginArray();
    for (const CProfileItem& item : items) {
        json.BeginObject();
        json.Text("from", item.strFrom);
        json.Text("to", item.strTo);
        json.Text("kind", KindText(item.kind));
        json.End();
    }
    json.End();
}

void PrintItemTable(const std::vector<CProfileItem>& items, std::ostream& out)
{
    CTextTable table({"KIND", "FROM", "TO"});
    for (const CProfileItem& item : items)
        table.AddRow({KindText(item.kind), item.strFrom, item.strTo});
    table.Print(out);
}

void WriteLog(const CBackupLog& log, std::ostream& out)
{
    CJsonWriter json(out);
    json.BeginArray();
    for (const CLogRecord& record : log.Records()) {
        json.BeginObject();
        json.Text("type", record.strType);
        json.Text("time", record.strDateTime);
        json.Text("profile", record.strProfile);
        json.Text("files", record.strFiles);
        json.Text("folders", record.strFolders);
        json.End();
    }
    json.End();
}

void PrintLogTable(const CBackupLog& log, std::ostream& out)
{
    CTextTable table({"TYPE", "DATE/TIME", "PROFILE", "FILES", "FOLDERS"});
    for (const CLogRecord& record : log.Records())
        table.AddRow({record.strType, record.strDateTime, record.strProfile, record.strFiles, record.strFolders});
    table.Print(out);
}

} // namespace

int PrintProfiles(const CZephyrcaskDoc& doc, bool asJson, std::ostream& out)
{
    asJson ? WriteProfiles(doc, out) : PrintProfileTable(doc, out);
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
    asJson ? WriteItems(items, out) : PrintItemTable(items, out);
    return kExitOk;
}

int PrintLog(const CBackupLog& log, bool asJson, std::ostream& out)
{
    asJson ? WriteLog(log, out) : PrintLogTable(log, out);
    return kExitOk;
}
