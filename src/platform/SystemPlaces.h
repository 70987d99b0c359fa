#pragma once

#include <string>
#include <vector>

// The "drives" of a Linux machine: "/" first, then every mounted real volume (removable media, other
// disks) in mount order, each with a trailing separator.
std::vector<std::string> GetLogicalDrives();
// The same from the text of /proc/self/mounts, for a given root folder test (what is a folder).
std::vector<std::string> ParseMountedVolumes(const std::string& mounts);

// The desktop folder: the XDG desktop folder when it exists, otherwise the home folder. No trailing
// separator.
std::string GetDesktopFolder();
