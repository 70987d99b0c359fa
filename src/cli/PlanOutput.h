#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/RunPlan.h"
#include "store/CBackupLog.h"

// Prints a plan as it comes: each item, its changes one per line, then what it would count.
class CPlanPrinter final : public CPlanReceiver
{
public:
    explicit CPlanPrinter(std::ostream& out) : m_out(out) {}

    void OnItemStart(const CItemPlan& item) override;
    void OnChange(EChange change, const std::string& path) override;
    void OnItemPlanned(const CItemPlan& plan) override;

private:
    std::ostream& m_out;
};

// Gathers a plan into one JSON document for scripts: the profile, the run, and each item with its
// counts and changes.
class CPlanJson final : public CPlanReceiver
{
public:
    CPlanJson(const std::string& profile, ERunKind kind);

    void OnItemStart(const CItemPlan& item) override;
    void OnChange(EChange change, const std::string& path) override;
    void OnItemPlanned(const CItemPlan& plan) override;

    void Print(std::ostream& out) const;

private:
    nlohmann::json m_plan;
    nlohmann::json m_changes;
};
