#pragma once

#include <optional>
#include <string>

#include "cli/CCommand.h"

// versions NAME [PATH]: the backups of a profile that kept earlier versions, by time, with how many
// entries each changed; or, for PATH (an original file or folder of one of its items), each earlier
// version of it with its time and size. Reads only.
class CVersionsCommand final : public CCommand
{
public:
    CVersionsCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::optional<std::string> m_optPath;
};
