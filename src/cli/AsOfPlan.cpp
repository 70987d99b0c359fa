/*
 * Forwards every plan callback to the wrapped receiver. Item starts and planned items first pass
 * through Shown, which puts the row's source entry and its backup time in place of the rebuilt
 * folder.
 */
#include "cli/AsOfPlan.h"

#include "engine/AsOfTime.h"

void CAsOfPlan::OnItemStart(const CItemPlan& item)
{
    m_receiver.OnItemStart(Shown(item));
}

void CAsOfPlan::OnChange(EChange change, const std::string& path)
{
    m_receiver.OnChange(change, path);
}

void CAsOfPlan::OnItemPlanned(const CItemPlan& plan)
{
    m_receiver.OnItemPlanned(Shown(plan));
}

CItemPlan CAsOfPlan::Shown(const CItemPlan& plan) const
{
    CItemPlan shown = plan;
    // Negative rows and rows beyond m_sources pass unchanged.
    if (plan.nRow >= 0 && static_cast<std::size_t>(plan.nRow) < m_sources.size()) {
        shown.strFrom = m_sources[static_cast<std::size_t>(plan.nRow)].first;
        shown.strAsOf = LocalTimeText(m_sources[static_cast<std::size_t>(plan.nRow)].second);
    }
    return shown;
}
