#pragma once

#include <string>

#include "cli/CCommand.h"

// The read-only commands. Each prints aligned columns, or a JSON array with --json.

// folder: the database folder in use.
class CFolderCommand final : public CCommand
{
public:
    CFolderCommand();
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;
};

// profiles: by creation time; --names prints the names alone, one a line, for shell completion.
class CProfilesCommand final : public CCommand
{
public:
    CProfilesCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    bool m_bJson = false;
    bool m_bNamesOnly = false;
};

// items NAME: the saved items of a profile.
class CItemsCommand final : public CCommand
{
public:
    CItemsCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    bool m_bJson = false;
};

// log: the log with its failed runs' items: in columns, a failed run's row marked FAILED and followed by
// its items and their problems, indented; in JSON, a failed run's record with its "failures". A failures
// file that cannot be read is reported, and the log is printed without what it could not give.
class CLogCommand final : public CCommand
{
public:
    CLogCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    bool m_bJson = false;
};
