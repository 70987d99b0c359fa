#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/RunPlan.h"

// "  created       /path": one change of a plan.
std::string ChangeLine(EChange change, const std::string& path);
// "1 file", "2 files": a count with its noun, in the number it takes.
std::string CountText(std::uint64_t count, const char* one, const char* many);

// "  2 files to create, 1 to replace, 5 to keep, 3 to remove; 0.1 MiB to write", with "; 4 entries to
// set aside as versions, taking 0.2 MiB" for a backup that would set some aside; or why a row would not be copied.
std::string PlanOutcomeLine(const CItemPlan& plan);
// "; 3 entries left out by the exclusions", then what the copy's drive cannot keep of some entries (their
// extended attributes and ACLs), or nothing: what a plan's and a run's counts end with.
std::string LeftOutText(const CMirrorCounts& counts);
// "  problem: /path was not copied: ..." for each problem the row's copy would meet.
std::string PlanProblemLines(const CItemPlan& plan);
// "/from -> /to", and "  (as of the backup of 2026-12-13 03:00:00)" when from is as it was then
std::string PlanItemLine(const CItemPlan& plan);

// A plan as text to read before a run: each item with its counts first, then every change in path order.
class CPlanText final : public CPlanReceiver
{
public:
    void OnItemStart(const CItemPlan& item) override;
    void OnChange(EChange change, const std::string& path) override;
    void OnItemPlanned(const CItemPlan& plan) override;

    std::string Text() const;

private:
    std::vector<std::pair<std::string, EChange>> m_itemChanges; // by path
    std::string m_strText;
};
