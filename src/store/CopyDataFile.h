#pragma once

#include <string>

// Copies a data file whole to another path, replacing what is there atomically. Returns false, doing
// nothing, when the source does not exist; throws CFileError when it cannot be read or written.
bool CopyDataFile(const std::string& from, const std::string& to);
