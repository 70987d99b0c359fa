#pragma once

#include <string>

struct CLocalTime;

// Renames a data file that could not be read whole to "<name>.unreadable-YYYYMMDD-HHMMSS" beside it,
// so that saving a new version never destroys what may still be recovered from it. Does nothing when
// the file is gone; never replaces an earlier set-aside file. Throws CFileError when it cannot rename.
void SetAsideUnreadableFile(const std::string& path, const CLocalTime& now);
