#pragma once

#include <optional>
#include <string>

// When a scheduled backup runs, as a systemd calendar expression.
struct CScheduleTimes
{
    std::string strDaily;                  // --daily HH:MM
    std::string strWeeklyDay, strWeeklyAt; // --weekly DAY HH:MM
    bool bHourly = false;                  // --hourly
    std::string strOnCalendar;             // --on-calendar EXPR, as systemd reads it
    bool bNotify = false;                  // --notify: a backup that went well raises a notification too
};

// The calendar expression, or nothing with why on error when the times are not one valid choice.
std::optional<std::string> CalendarOf(const CScheduleTimes& times, std::string& error);

// What a schedule needs to start the backup of one profile of one database folder.
struct CScheduledBackup
{
    std::string strProgram;        // this program, by its full path
    std::string strDatabaseFolder; // the folder, so a later change of the path file does not redirect it
    int nSlot = -1;                // the profile's slot, checked against its name when the timer fires
    std::string strProfile;
    std::string strCalendar;
    bool bNotify = false;
};

// The units' name without its suffix: the slot and a short mark of the folder, so that schedules of
// two database folders never take each other's place.
std::string ScheduleUnitName(const std::string& databaseFolder, int slot);
std::string ServiceUnitText(const CScheduledBackup& backup);
std::string TimerUnitText(const CScheduledBackup& backup);

// The profile name and calendar that a timer unit written by TimerUnitText records.
std::optional<CScheduledBackup> ReadTimerUnit(const std::string& text);
