#pragma once

#include <string>

class CSystemCalls;

// Removes the entry name in the folder dirFd, with everything below it when it is a folder, however deep.
// Symbolic links are removed, never followed; a read-only folder of the caller's own is opened up to be
// emptied. calls makes the removals. Returns 0 or the errno of the first failure.
int RemoveTreeAt(CSystemCalls& calls, int dirFd, const std::string& name);
