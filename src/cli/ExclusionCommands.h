#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CCommand.h"

// exclude NAME PATTERN...: adds rules to what the profile leaves out of its items (a pattern it has already
// is not added twice). A pattern that is no rule is refused with the reason, and nothing is changed.
class CExcludeCommand final : public CCommand
{
public:
    CExcludeCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::vector<std::string> m_patterns;
};

// include NAME PATTERN...: takes rules away again, each given as it stands among the rules.
class CIncludeCommand final : public CCommand
{
public:
    CIncludeCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::vector<std::string> m_patterns;
};

// exclusions NAME [--check PATH]: the profile's rules, a line each, and whether the built-in rule for cache
// folders is on; with --check, which rule decides whether PATH (an item's original or inside one) is copied.
class CExclusionsCommand final : public CCommand
{
public:
    CExclusionsCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::optional<std::string> m_optCheck;
};
