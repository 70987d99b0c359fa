#pragma once

#include <iosfwd>
#include <string>

#include "cli/CJsonWriter.h"
#include "engine/RunPlan.h"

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

// Writes a plan for scripts as it comes, as one JSON document: the profile, the run, then each item
// with its changes and, once its walk is done, what it would count. Memory stays the same however
// many changes there are.
class CPlanJson final : public CPlanReceiver
{
public:
    CPlanJson(std::ostream& out, const std::string& profile, ERunKind kind);

    void OnItemStart(const CItemPlan& item) override;
    void OnChange(EChange change, const std::string& path) override;
    void OnItemPlanned(const CItemPlan& plan) override;

    // Ends the document after the last item.
    void Finish();

private:
    std::ostream& m_out;
    CJsonWriter m_json;
};
