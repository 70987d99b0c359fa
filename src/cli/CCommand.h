#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}
class CCliDatabase;

// One command of zephyrcask-cli: its name and the line --help gives it, the arguments and options it
// declares on its own subcommand (their values land in the command itself), and what it does with them.
class CCommand
{
public:
    CCommand(std::string name, std::string description);
    virtual ~CCommand() = default;
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    const std::string& Name() const { return m_strName; }
    const std::string& Description() const { return m_strDescription; }

    // Declares the arguments and options on the command's subcommand; by default it takes none.
    virtual void DeclareOptions(CLI::App& command);
    // Runs once the command line is parsed and the database folder opened; returns the exit code.
    virtual int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) = 0;
    // Told the exit code the program ends with, also when the database folder could not be opened.
    virtual void Finished(int exitCode);

protected:
    // The NAME argument that finds a profile, as most commands take it.
    static void DeclareProfileName(CLI::App& command, std::string& name);

private:
    std::string m_strName;
    std::string m_strDescription;
};
