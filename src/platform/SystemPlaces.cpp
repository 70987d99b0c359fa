/*
 * Lists the machine's mounted volumes from /proc/self/mounts, and finds the desktop folder from
 * the XDG user-dirs file, falling back to the home folder.
 */
#include "platform/SystemPlaces.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/XdgFolders.h"

std::vector<std::string> ParseMountedVolumes(const std::string& mounts)
{
    // "/" always comes first; the mountPoint == "/" test below keeps it from being added twice.
    std::vector<std::string> drives{std::string(1, kSeparator)};
    std::istringstream lines(mounts);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> mountPoint >> type))
            continue;
        // The mount table writes some characters in its fields escaped, so the point is unescaped
        // before it is checked on disk.
        mountPoint = UnescapeMountField(mountPoint);
        // Real volumes are block devices; snap images and the files a container binds in are not drives.
        if (device.rfind("/dev/", 0) != 0 || type == "squashfs" || mountPoint == "/" ||
            GetEntryType(mountPoint) != EEntryType::Folder)
            continue;
        const std::string drive = WithTrailingSeparator(mountPoint);
        // A point that is mounted more than once is listed once, at its first place.
        if (std::find(drives.begin(), drives.end(), drive) == drives.end())
            drives.push_back(drive);
    }
    return drives;
}

std::vector<std::string> GetLogicalDrives()
{
    std::ifstream file("/proc/self/mounts");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseMountedVolumes(text.str());
}

std::string GetDesktopFolder()
{
    const std::string home = HomeFolder();
    std::ifstream dirs(XdgFolder("XDG_CONFIG_HOME", ".config/") + "user-dirs.dirs");
    std::string line;
    std::string desktop = home + "/Desktop";
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        // Only XDG_DESKTOP_DIR="..." lines count, and a later one overrides an earlier one; an
        // empty line fails the prefix test first, so back() is never read on it.
        if (line.rfind(key, 0) != 0 || line.back() != '"')
            continue;
        desktop = line.substr(key.size(), line.size() - key.size() - 1);
        // For example, "$HOME/Work" becomes the home folder followed by "/Work".
        if (desktop.rfind("$HOME", 0) == 0)
            desktop = home + desktop.substr(5);
    }
    return GetEntryType(WithTrailingSeparator(desktop)) == EEntryType::Folder ? desktop : home;
}
