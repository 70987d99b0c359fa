#pragma once

#include <string>

#include "cli/CCommand.h"
#include "cli/RunOptions.h"
#include "store/CBackupLog.h"

// backup NAME and restore NAME --yes: the profile's saved items through the window's run code, the
// record appended to the log and the log saved. A restore moves what it replaces or removes to the
// Trash; a backup keeps it as earlier versions while keep-versions is on. With --dry-run, the plan of
// the same run is printed and nothing is changed or logged.
class CRunCommand : public CCommand
{
public:
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

protected:
    CRunCommand(std::string name, std::string description, ERunKind kind);
    // The options backup and restore both take.
    void DeclareRunOptions(CLI::App& command);

    CRunOptions m_options;

private:
    ERunKind m_kind;
};

class CBackupCommand final : public CRunCommand
{
public:
    CBackupCommand();
    void DeclareOptions(CLI::App& command) override;
    // A backup a timer started raises a desktop notification of how it ended.
    void Finished(int exitCode) override;
};

class CRestoreCommand final : public CRunCommand
{
public:
    CRestoreCommand();
    void DeclareOptions(CLI::App& command) override;
};
