#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/RunPlan.h"

// "  created       /path": one change of a plan.
std::string ChangeLine(EChange change, const std::string& path);
// "  2 files to create, 1 to replace, 5 to keep, 3 to remove; 0.1 MiB to write", or why a row would
// not be copied.
std::string PlanOutcomeLine(const CItemPlan& plan);
// "  problem: /path was not copied: ..." for each problem the row's copy would meet.
std::string PlanProblemLines(const CItemPlan& plan);
// "/from -> /to"
std::string PlanItemLine(const CItemPlan& plan);

// A plan as text to read before a run: each item with its counts first, then its changes in path
// order; at most maxLines changes are listed in all, the rest only counted.
class CPlanText final : public CPlanReceiver
{
public:
    explicit CPlanText(std::size_t maxLines) : m_nMaxLines(maxLines) {}

    void OnItemStart(const CItemPlan& item) override;
    void OnChange(EChange change, const std::string& path) override;
    void OnItemPlanned(const CItemPlan& plan) override;

    std::string Text() const;

private:
    std::size_t m_nMaxLines;
    std::size_t m_nListed = 0;
    std::size_t m_nUnlisted = 0;
    std::vector<std::pair<std::string, EChange>> m_itemChanges; // by path
    std::string m_strText;
};
