#include "cli/PlanOutput.h"

#include <ostream>

#include "cli/PrintJson.h"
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
    m_out << PlanOutcomeLine(plan) << '\n' << std::flush;
}

CPlanJson::CPlanJson(const std::string& profile, ERunKind kind)
    : m_plan({{"profile", profile},
              {"run", kind == ERunKind::Backup ? "backup" : "restore"},
              {"items", nlohmann::json::array()}})
{
}

void CPlanJson::OnItemStart(const CItemPlan&)
{
    m_changes = nlohmann::json::array();
}

void CPlanJson::OnChange(EChange change, const std::string& path)
{
    m_changes.push_back({{"change", ChangeWord(change)}, {"path", path}});
}

void CPlanJson::OnItemPlanned(const CItemPlan& plan)
{
    nlohmann::json item = {
        {"from", plan.strFrom}, {"to", plan.strTo}, {"copied", plan.outcome == EItemOutcome::Copied}};
    if (plan.outcome != EItemOutcome::Copied)
        item["reason"] = plan.strReason;
    item["files"] = {{"created", plan.counts.nCreated},
                     {"replaced", plan.counts.nReplaced},
                     {"kept", plan.counts.nKept},
                     {"removed", plan.counts.nRemoved}};
    item["bytes_to_write"] = plan.counts.nBytesWritten;
    item["changes"] = std::move(m_changes);
    m_plan["items"].push_back(std::move(item));
    m_changes = nlohmann::json::array();
}

void CPlanJson::Print(std::ostream& out) const
{
    PrintJson(m_plan, out);
}
