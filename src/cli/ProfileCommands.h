#pragma once

#include <optional>
#include <string>

#include "cli/CCommand.h"

// The commands that change profiles, with the window's rules. Each holds the database folder while it
// works, as a run does, and saves what it changed at once, every file replaced whole.

// new NAME [--comment TEXT]: a profile in the first free slot, created now.
class CNewProfileCommand final : public CCommand
{
public:
    CNewProfileCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::optional<std::string> m_optComment; // without --comment the slot keeps its comment
};

// add NAME FROM DEST_FOLDER: an item that copies FROM into DEST_FOLDER under its own name.
class CAddItemCommand final : public CCommand
{
public:
    CAddItemCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::string m_strFrom;
    std::string m_strDestinationFolder;
};

// remove NAME INDEX: the item at INDEX, 0 for the first.
class CRemoveItemCommand final : public CCommand
{
public:
    CRemoveItemCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    int m_nIndex = -1;
};

// comment NAME TEXT
class CCommentCommand final : public CCommand
{
public:
    CCommentCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::string m_strComment;
};

// rename NAME NEW
class CRenameCommand final : public CCommand
{
public:
    CRenameCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    std::string m_strNewName;
};

// delete NAME: frees the slot; the definition file stays until a new profile takes the slot.
class CDeleteProfileCommand final : public CCommand
{
public:
    CDeleteProfileCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
};
