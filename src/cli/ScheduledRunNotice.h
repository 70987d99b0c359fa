#pragma once

#include <string>

// After a backup a timer started: a desktop notification when it failed, was refused or found the
// database folder in use, and after a whole backup only when asked (--notify). Nobody watches such a
// run, so this is how its person hears of a problem.
void NoticeScheduledRun(const std::string& profile, int exitCode, bool notifySuccess);
