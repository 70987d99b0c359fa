#pragma once

#include <iosfwd>
#include <string>

#include "cli/ScheduleUnits.h"

class CCliDatabase;

// Schedules as systemd user timers, one service and one timer per profile, written into the user's
// systemd folder ($XDG_CONFIG_HOME/systemd/user). Each returns the exit code.
int ScheduleCommand(CCliDatabase& data, const std::string& profile, const CScheduleTimes& times, std::ostream& out,
                    std::ostream& err);
int UnscheduleCommand(CCliDatabase& data, const std::string& profile, std::ostream& out, std::ostream& err);
int ListSchedulesCommand(CCliDatabase& data, std::ostream& out, std::ostream& err);
