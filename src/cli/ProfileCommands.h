#pragma once

#include <iosfwd>
#include <optional>
#include <string>

class CCliDatabase;

// What one of the commands that change profiles is asked to do.
struct CProfileEdit
{
    std::string strProfile;
    std::string strNewName;                // rename NEW
    std::optional<std::string> optComment; // new --comment, and comment TEXT
    std::string strFrom;                   // add FROM
    std::string strDestinationFolder;      // add DEST_FOLDER
    int nIndex = -1;                       // remove INDEX, 0 for the first item
};

// The commands that change profiles, with the window's rules. Each holds the database folder while it
// works, as a run does, and saves what it changed at once, every file replaced whole. Return the exit code.
int NewProfileCommand(CCliDatabase& data, const CProfileEdit& edit, std::ostream& err);
int AddItemCommand(CCliDatabase& data, const CProfileEdit& edit, std::ostream& err);
int RemoveItemCommand(CCliDatabase& data, const CProfileEdit& edit, std::ostream& err);
int CommentCommand(CCliDatabase& data, const CProfileEdit& edit, std::ostream& err);
int RenameCommand(CCliDatabase& data, const CProfileEdit& edit, std::ostream& err);
int DeleteProfileCommand(CCliDatabase& data, const CProfileEdit& edit, std::ostream& err);
