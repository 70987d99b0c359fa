#include "cli/PlanOutput.h"

#include <ostream>

#include "engine/PlanText.h"

void CPlanPrinter::OnItemStart(const CItemPlan& item)
{
    m_out << PlanItemLine(item) << '\n';
}

void CPlanPrinter::OnChange(EChange change, const std::string& path)
{
    m_out << ChangeLine(change, path) << '\n';
}

void CPlanPrinter::OnItemPlanned(const CItemPlan& plan)
{
    m_out << PlanOutcomeLine(plan) << '\n' << PlanProblemLines(plan) << std::flush;
}

CPlanJson::CPlanJson(std::ostream& out, const std::string& profile, ERunKind kind) : m_out(out), m_json(out)
{
    m_json.BeginObject();
    m_json.Text("profile", profile);
    m_json.Text("run", kind == ERunKind::Backup ? "backup" : "restore");
    m_json.BeginArray("items");
}

void CPlanJson::OnItemStart(const CItemPlan& item)
{
    m_json.BeginObject();
    m_json.Text("from", item.strFrom);
    m_json.Text("to", item.strTo);
    if (!item.strAsOf.empty())
        m_json.Text("as_of", item.strAsOf);
    m_json.BeginArray("changes");
}

void CPlanJson::OnChange(EChange change, const std::string& path)
{
    m_json.BeginObject();
    m_json.Text("change", ChangeWord(change));
    m_json.Text("path", path);
    m_json.End();
}

void CPlanJson::OnItemPlanned(const CItemPlan& plan)
{
    m_json.End();
    m_json.Bool("copied", plan.outcome == EItemOutcome::Copied);
    if (plan.outcome != EItemOutcome::Copied)
        m_json.Text("reason", plan.strReason);
    // Objects, not bare strings: a text holding a path may need its "_base64" twin.
    m_json.BeginArray("problems");
    for (const std::string& problem : plan.problems) {
        m_json.BeginObject();
        m_json.Text("text", problem);
        m_json.End();
    }
    m_json.End();
    m_json.BeginObject("files");
    m_json.Number("created", plan.counts.nCreated);
    m_json.Number("replaced", plan.counts.nReplaced);
    m_json.Number("kept", plan.counts.nKept);
    m_json.Number("removed", plan.counts.nRemoved);
    m_json.End();
    m_json.Number("bytes_to_write", plan.counts.nBytesWritten);
    // What a backup keeping versions would set aside among them (none for any other run).
    m_json.BeginObject("versions");
    m_json.Number("entries", plan.counts.nSetAside);
    m_json.Number("bytes", plan.counts.nSetAsideBytes);
    m_json.End();
    m_json.Number("left_out", plan.counts.nLeftOut); // entries the profile's exclusions leave out, each a whole tree
    // entries whose extended attributes and ACLs the copy's drive cannot keep
    m_json.Number("attributes_not_kept", plan.counts.nAttributesNotKept);
    m_json.End();
    m_out << std::flush;
}

void CPlanJson::Finish()
{
    m_json.End();
    m_json.End();
}
