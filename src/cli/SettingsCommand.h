#pragma once

#include <optional>
#include <string>

#include "cli/CCommand.h"

// settings: prints each setting as "key=value"; settings KEY VALUE changes one.
class CSettingsCommand final : public CCommand
{
public:
    CSettingsCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::optional<std::string> m_optKey;
    std::optional<std::string> m_optValue;
};
