#pragma once

#include <string>

// The two folders the program keeps its data in before the user chooses one. Both end with the separator.
struct CSystemFolders
{
    std::string m_strPathFileFolder;        // holds the path file ($XDG_CONFIG_HOME/zephyrcask/)
    std::string m_strDefaultDatabaseFolder; // the database folder of a first run ($XDG_DATA_HOME/zephyrcask/)

    // Resolved from the XDG variables, falling back to ~/.config and ~/.local/share; nothing is created.
    static CSystemFolders FromEnvironment();
};
