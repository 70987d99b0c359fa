#pragma once

#include <string>

// Removes the entry name in the folder dirFd, with everything below it when it is a folder. Symbolic
// links are removed, never followed. Returns 0 or the errno of the first failure.
int RemoveTreeAt(int dirFd, const std::string& name);
