/*
 * Formats a plan as text. CPlanText gathers an item's changes between OnItemStart and
 * OnItemPlanned, then appends the item's line, its outcome, its problems and its changes sorted by
 * path. The gathered changes are cleared at both ends, so none carry over to the next item.
 */
#include "engine/PlanText.h"

#include <algorithm>
#include <cstdio>

std::string ChangeLine(EChange change, const std::string& path)
{
    char word[16];
    // %-12s pads the word to 12 columns so that paths line up; "kind changed" is exactly 12, which
    // fits in 16 bytes with its NUL.
    std::snprintf(word, sizeof word, "%-12s", ChangeWord(change));
    return std::string("  ") + word + "  " + path;
}

std::string CountText(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string PlanOutcomeLine(const CItemPlan& plan)
{
    if (plan.outcome != EItemOutcome::Copied) {
        std::string reason = plan.strReason;
        // Line breaks in the reason become spaces, so the outcome stays on one line.
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        return "  not copied: " + reason;
    }
    char rest[160];
    // The created count goes in front through CountText. For example, 2, 1, 5 and 3 with 104857
    // bytes give "2 files to create, 1 to replace, 5 to keep, 3 to remove; 0.1 MiB to write".
    std::snprintf(rest, sizeof rest, " to create, %llu to replace, %llu to keep, %llu to remove; %.1f MiB to write",
                  static_cast<unsigned long long>(plan.counts.nReplaced),
                  static_cast<unsigned long long>(plan.counts.nKept),
                  static_cast<unsigned long long>(plan.counts.nRemoved),
                  static_cast<double>(plan.counts.nBytesWritten) / 1048576.0);
    std::string line = "  " + CountText(plan.counts.nCreated, "file", "files") + rest;
    if (plan.counts.nSetAside != 0) {
        // rest is reused for the set-aside size once its first text has been copied into line.
        std::snprintf(rest, sizeof rest, ", taking %.1f MiB", static_cast<double>(plan.counts.nSetAsideBytes) / 1048576.0);
        line += "; " + CountText(plan.counts.nSetAside, "entry", "entries") + " to set aside as versions" + rest;
    }
    return line + LeftOutText(plan.counts);
}

std::string LeftOutText(const CMirrorCounts& counts)
{
    std::string text;
    if (counts.nLeftOut != 0)
        text += "; " + CountText(counts.nLeftOut, "entry", "entries") + " left out by the exclusions";
    if (counts.nAttributesNotKept != 0)
        text += "; the extended attributes and ACLs of " + CountText(counts.nAttributesNotKept, "entry", "entries") +
                " not kept: the copy's drive cannot hold them";
    return text;
}

std::string PlanProblemLines(const CItemPlan& plan)
{
    std::string lines;
    for (const std::string& problem : plan.problems)
        lines += "  problem: " + problem + "\n";
    return lines;
}

std::string PlanItemLine(const CItemPlan& plan)
{
    const std::string line = plan.strFrom + " -> " + plan.strTo;
    return plan.strAsOf.empty() ? line : line + "  (as of the backup of " + plan.strAsOf + ")";
}

void CPlanText::OnItemStart(const CItemPlan&)
{
    m_itemChanges.clear();
}

void CPlanText::OnChange(EChange change, const std::string& path)
{
    m_itemChanges.emplace_back(path, change);
}

void CPlanText::OnItemPlanned(const CItemPlan& plan)
{
    m_strText += PlanItemLine(plan) + "\n" + PlanOutcomeLine(plan) + "\n" + PlanProblemLines(plan);
    // Pairs sort by path first, then by the change's enum order when paths are equal.
    std::sort(m_itemChanges.begin(), m_itemChanges.end());
    for (const auto& [path, change] : m_itemChanges)
        m_strText += ChangeLine(change, path) + "\n";
    m_itemChanges.clear();
}

std::string CPlanText::Text() const
{
    return m_strText;
}
