#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/VersionHistory.h"
#include "platform/CSystemCalls.h"
#include "store/Settings.h"

// Which of runs (oldest first, as ListVersionRuns gives them) the rule keeps as times to come back to,
// now being now: true where kept. A run folded already is not kept; the newest time is always kept.
std::vector<bool> KeptByRule(const std::vector<CVersionRunInfo>& runs, std::time_t now, const CKeepingRule& rule);

// Thins the versions of the copy at copyPath, read and changed through calls, to what rule keeps: each time
// it no longer keeps is folded into the run after it, the versions no time kept needs any more are
// removed, and the runs before the oldest time kept go. Each step is written down before it is taken, so a
// kill leaves every time kept whole and the next thinning finishes the job. Sets *folded (when given) to
// the runs folded. 0 or errno.
int ThinVersions(CSystemCalls& calls, const std::string& copyPath, std::time_t now, const CKeepingRule& rule,
                 std::vector<std::string>* folded = nullptr);
