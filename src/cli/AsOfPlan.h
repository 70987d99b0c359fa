#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/RunPlan.h"

// Passes a plan on with each row that has a source here shown as that source: the entry of the copy it was
// rebuilt from, as of its backup's time, in place of the folder it was rebuilt in (gone after the plan).
class CAsOfPlan final : public CPlanReceiver
{
public:
    CAsOfPlan(CPlanReceiver& receiver, const std::vector<std::pair<std::string, std::time_t>>& sources)
        : m_receiver(receiver), m_sources(sources)
    {
    }

    void OnItemStart(const CItemPlan& item) override;
    void OnChange(EChange change, const std::string& path) override;
    void OnItemPlanned(const CItemPlan& plan) override;

private:
    CItemPlan Shown(const CItemPlan& plan) const;

    CPlanReceiver& m_receiver;
    const std::vector<std::pair<std::string, std::time_t>>& m_sources;
};
