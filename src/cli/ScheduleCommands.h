#pragma once

#include <string>
#include <vector>

#include "cli/CCommand.h"
#include "cli/ScheduleUnits.h"

// Schedules as systemd user timers, one service and one timer per profile, written into the user's
// systemd folder ($XDG_CONFIG_HOME/systemd/user).

// schedule NAME --daily|--weekly|--hourly|--on-calendar: writes the profile's units and enables its timer.
class CScheduleCommand final : public CCommand
{
public:
    CScheduleCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
    CScheduleTimes m_times;
    std::vector<std::string> m_weekly; // --weekly DAY HH:MM
};

// unschedule NAME: found by the name the schedule recorded, so the schedule of a deleted profile can go too.
class CUnscheduleCommand final : public CCommand
{
public:
    CUnscheduleCommand();
    void DeclareOptions(CLI::App& command) override;
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;

private:
    std::string m_strProfile;
};

// schedules: this database folder's schedules with their next and last runs, as systemd knows them.
class CSchedulesCommand final : public CCommand
{
public:
    CSchedulesCommand();
    int Run(CCliDatabase& data, std::ostream& out, std::ostream& err) override;
};
