#pragma once

#include <string>
#include <vector>

// The names of the data files a database folder holds: the catalogue, the log with its failed runs' details,
// the settings and the 20 profile files.
std::vector<std::string> DatabaseFolderFileNames();

// Removes the temporary files that saves of those data files left in folder when the program was killed
// in the middle of one. Only regular files named exactly as those saves name them are touched. Call it
// only while holding the folder's instance lock, so that no save of another instance is under way there.
void RemoveLeftoverTempFiles(const std::string& folder);
