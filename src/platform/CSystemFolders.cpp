/*
 * Builds both folders by adding the program's subfolder to each XDG folder.
 */
#include "platform/CSystemFolders.h"

#include "platform/XdgFolders.h"

CSystemFolders CSystemFolders::FromEnvironment()
{
    return {XdgFolder("XDG_CONFIG_HOME", ".config/") + "zephyrcask/",
            XdgFolder("XDG_DATA_HOME", ".local/share/") + "zephyrcask/"};
}
