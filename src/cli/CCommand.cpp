/*
 * Gives each command its name and help line, and the defaults a command may keep: it declares no
 * options and does nothing when the program ends.
 */
#include "cli/CCommand.h"

#include <CLI/CLI.hpp>
#include <utility>

CCommand::CCommand(std::string name, std::string description)
    : m_strName(std::move(name)), m_strDescription(std::move(description))
{
}

void CCommand::DeclareOptions(CLI::App& /*command*/) {}

void CCommand::Finished(int /*exitCode*/) {}

void CCommand::DeclareProfileName(CLI::App& command, std::string& name)
{
    command.add_option("NAME", name, "Profile name (exact; the lowest slot wins)")->required();
}
