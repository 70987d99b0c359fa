#pragma once

#include <string>

struct CLocalTime;

// Keeps a data file that could not be read whole under a second name,
// "<name>.unreadable-YYYYMMDD-HHMMSS" beside it, so that saving a new version never destroys what may
// still be recovered from it. The file also keeps its own name until the save renames the new version
// over it, so a save that fails leaves it exactly as it was. A symbolic link is followed to the file it
// leads to. Does nothing when the file is gone; never replaces an earlier set-aside file. Throws
// CFileError when it cannot keep the file.
void SetAsideUnreadableFile(const std::string& path, const CLocalTime& now);
