#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs change, then gives each of paths (a link there is not followed) back the modification time it had
// before: a change that a look at times alone would not see.
void KeepingTimes(const std::vector<std::string>& paths, const std::function<void()>& change);
