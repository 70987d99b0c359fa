/*
 * Read-only commands print the database folder, the profiles in creation order, one profile's
 * saved items, and the backup log, each as an aligned text table or, with --json, as a JSON array
 * written through CJsonWriter. Each Run reads what it needs from CCliDatabase, picks a JSON writer
 * or a table printer from its flags, and returns an exit code. The log command loads the log and
 * then a failure record for its runs. Failures are matched to log records by row index, so the
 * failure record and Records() must share one numbering.
 */
#include "cli/ListCommands.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/CJsonWriter.h"
#include "cli/ExitCodes.h"
#include "cli/SavedItems.h"
#include "cli/TextTable.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "store/FormatDateTime.h"
#include "store/LogFailuresText.h"
#include "store/ProfileFile.h"
#include "store/ProfileOrder.h"
#include "store/RunFailureLog.h"

namespace {

// Joins the six creation fields stored for slot into one text through FormatDateTime; slot must
// index the doc's profile arrays.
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
    // ProfilesInCreationOrder gives the order, and the slot is written as well, widened from int
    // to a JSON number.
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

// Adds a "failures" array to the record object the caller has open. It is called only for a record
// with at least one failure, so a good run's record has no "failures" key at all.
void WriteFailures(const std::vector<CItemFailure>& failures, CJsonWriter& json)
{
    json.BeginArray("failures");
    for (const CItemFailure& failure : failures) {
        json.BeginObject();
        json.Text("item", failure.strItem);
        json.BeginArray("problems");
        for (const std::string& problem : failure.problems) {
            // An object, not a bare string, so that a problem's bytes that are not UTF-8 get their base64.
            json.BeginObject();
            json.Text("text", problem);
            json.End();
        }
        json.End();
        json.End();
    }
    json.End();
}

void WriteLog(const CBackupLog& log, const CRunFailureLog& failures, std::ostream& out)
{
    CJsonWriter json(out);
    json.BeginArray();
    // row indexes both Records() and FailuresOf, so record n's failures are those stored at row n.
    for (std::size_t row = 0; row < log.Records().size(); ++row) {
        const CLogRecord& record = log.Records()[row];
        json.BeginObject();
        json.Text("type", record.strType);
        json.Text("time", record.strDateTime);
        json.Text("profile", record.strProfile);
        json.Text("files", record.strFiles);
        json.Text("folders", record.strFolders);
        if (!failures.FailuresOf(row).empty())
            WriteFailures(failures.FailuresOf(row), json);
        json.End();
    }
    json.End();
}

CTextTable LogTable(const CBackupLog& log, const CRunFailureLog& failures)
{
    const std::size_t count = log.Records().size();
    bool anyFailed = false;
    // A first pass only decides whether any run failed, because the headings, and so the column
    // count, are fixed before any row is added.
    for (std::size_t row = 0; row < count; ++row)
        anyFailed = anyFailed || !failures.FailuresOf(row).empty();
    // The result column is added only when it has something to say: a log of good runs prints as it did.
    std::vector<std::string> headings{"TYPE", "DATE/TIME", "PROFILE", "FILES", "FOLDERS"};
    if (anyFailed)
        headings.push_back("RESULT");
    CTextTable table(std::move(headings));
    for (std::size_t row = 0; row < count; ++row) {
        const CLogRecord& record = log.Records()[row];
        std::vector<std::string> cells{record.strType, record.strDateTime, record.strProfile, record.strFiles,
                                       record.strFolders};
        // A good run's row gets no result cell and stays one cell shorter than the headings when
        // some other run failed.
        if (!failures.FailuresOf(row).empty())
            cells.push_back("FAILED");
        table.AddRow(std::move(cells));
    }
    return table;
}

// Each item name and problem goes through EscapeText, items indented four spaces and their
// problems eight.
void PrintFailedItems(const std::vector<CItemFailure>& failures, std::ostream& out)
{
    for (const CItemFailure& failure : failures) {
        out << "    " << EscapeText(failure.strItem) << '\n';
        for (const std::string& problem : failure.problems)
            out << "        " << EscapeText(problem) << '\n';
    }
}

void PrintLogTable(const CBackupLog& log, const CRunFailureLog& failures, std::ostream& out)
{
    // The table keeps each row to one line: the heading, then a line a record, each failed run's items
    // going under its line.
    std::ostringstream printed;
    // The table is printed into a buffer first so its lines can be split and failed items inserted
    // between them.
    LogTable(log, failures).Print(printed);
    std::istringstream lines(printed.str());
    std::string line;
    // The first line is the heading; every later line is one record, counted from row 0 to match
    // FailuresOf.
    std::getline(lines, line);
    out << line << '\n';
    // Example: with two records, the second failed, this prints the heading, record 0's line,
    // record 1's line, then record 1's items and problems indented under it.
    for (std::size_t row = 0; std::getline(lines, line); ++row) {
        out << line << '\n';
        PrintFailedItems(failures.FailuresOf(row), out);
    }
}

// Prints bare names, one per line, with no escaping, in creation order.
void PrintProfileNames(const CZephyrcaskDoc& doc, std::ostream& out)
{
    for (const int slot : ProfilesInCreationOrder(doc))
        out << doc.m_strProfileName[slot] << '\n';
}

} // namespace

CFolderCommand::CFolderCommand() : CCommand("folder", "Print the database folder") {}

int CFolderCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& /*err*/)
{
    out << data.Doc().m_strDatabaseFolder << '\n';
    return kExitOk;
}

CProfilesCommand::CProfilesCommand() : CCommand("profiles", "List the profiles by creation time") {}

void CProfilesCommand::DeclareOptions(CLI::App& command)
{
    CLI::Option* json = command.add_flag("--json", m_bJson, "Print JSON");
    // excludes makes the parser reject --json and --names given together, so Run never sees both
    // set.
    command.add_flag("--names", m_bNamesOnly, "Print the names alone, one a line (for shell completion)")
        ->excludes(json);
}

int CProfilesCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& /*err*/)
{
    const CZephyrcaskDoc& doc = data.Doc();
    if (m_bNamesOnly)
        PrintProfileNames(doc, out);
    else
        m_bJson ? WriteProfiles(doc, out) : PrintProfileTable(doc, out);
    return kExitOk;
}

CItemsCommand::CItemsCommand() : CCommand("items", "List the saved items of a profile") {}

void CItemsCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_flag("--json", m_bJson, "Print JSON");
}

int CItemsCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    std::vector<CProfileItem> items;
    // On failure LoadProfileItems has already reported to err, and its code is returned with
    // nothing written to out.
    if (const int code = LoadProfileItems(data.Doc(), m_strProfile, items, err); code != kExitOk)
        return code;
    m_bJson ? WriteItems(items, out) : PrintItemTable(items, out);
    return kExitOk;
}

CLogCommand::CLogCommand()
    : CCommand("log", "List the backup log; a failed run is marked FAILED, its failed items under it")
{
}

void CLogCommand::DeclareOptions(CLI::App& command)
{
    command.add_flag("--json", m_bJson, "Print JSON");
}

int CLogCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& /*err*/)
{
    // Log() is read only after LoadLog succeeds; a failing load's code is returned before anything
    // prints.
    if (const int code = data.LoadLog(); code != kExitOk)
        return code;
    const CZephyrcaskDoc& doc = data.Doc();
    const CBackupLog& log = data.Log();
    CRunFailureLog failures;
    // A failure file that cannot be read gives a non-empty problem, shown in a message box; the
    // log still prints with whatever failures Load gathered, and the command still exits with
    // kExitOk.
    if (const std::string problem = failures.Load(doc, log.Records()); !problem.empty())
        doc.AppMessageBox(problem);
    m_bJson ? WriteLog(log, failures, out) : PrintLogTable(log, failures, out);
    return kExitOk;
}
