#pragma once

#include <string>
#include <vector>

// What the versions beside the copy of a file at copyPath hold, oldest first: each backup's earlier
// version of it.
std::vector<std::string> KeptVersionsOf(const std::string& copyPath);

