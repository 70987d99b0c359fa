/*
 * Builds and reads the unit files behind a schedule. CalendarOf turns the command-line times into
 * one calendar expression, and ScheduleUnitName derives a stable name from slot and folder.
 * ServiceUnitText and TimerUnitText write the units, and ReadTimerUnit gets the recorded profile,
 * slot, folder and calendar back from a timer. Values are escaped on writing so systemd neither
 * expands nor splits them, and the % doubling is undone on reading.
 */
#include "cli/ScheduleUnits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// These are X- keys in the timer's [Unit] section, which systemd ignores; they carry what
// ReadTimerUnit needs to tie a timer to a profile.
constexpr const char* kProfileKey = "X-Zephyrcask-Profile=";
constexpr const char* kSlotKey = "X-Zephyrcask-Slot=";
constexpr const char* kFolderKey = "X-Zephyrcask-Database=";
constexpr const char* kCalendarKey = "OnCalendar=";

// "3:00" or "03:00" as "03:00"; nothing for what is no time of day.
std::optional<std::string> ClockTimeOf(std::string text)
{
    // Four characters are read as a one-digit hour: "30:0" becomes "030:0" and then fails the
    // colon check.
    if (text.size() == 4)
        text.insert(0, "0");
    const auto digit = [&](std::size_t at) { return std::isdigit(static_cast<unsigned char>(text[at])) != 0; };
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return std::nullopt;
    // The digits were checked first, so stoi cannot throw here; "24:00" and "12:60" are refused.
    if (std::stoi(text.substr(0, 2)) > 23 || std::stoi(text.substr(3, 2)) > 59)
        return std::nullopt;
    return text;
}

std::optional<std::string> WeekdayOf(std::string day)
{
    static const std::array<const char*, 7> kDays = {"monday", "tuesday",  "wednesday", "thursday",
                                                     "friday", "saturday", "sunday"};
    std::transform(day.begin(), day.end(), day.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* full : kDays) {
        const std::string name(full);
        // Any prefix of three letters or more matches, in any case: "TUE" or "tues" give "Tue",
        // while "tu" or "mondays" fail.
        if (day.size() >= 3 && name.compare(0, day.size(), day) == 0) {
            std::string shortName = name.substr(0, 3);
            shortName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shortName[0])));
            return shortName;
        }
    }
    return std::nullopt;
}

// One word of a unit's command line: quoted, with what systemd would otherwise expand escaped.
std::string ExecWord(const std::string& word)
{
    // The quotes keep a path with spaces as one argument. For example, /a b/100% is written as "/a
    // b/100%%" inside quotes.
    std::string quoted = "\"";
    for (const char c : word) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '%':
            quoted += "%%";
            break;
        case '$':
            quoted += "$$";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + '"';
}

// A value that stands on one line of a unit file; specifiers are escaped.
std::string UnitValue(const std::string& text)
{
    std::string value;
    for (const char c : text) {
        // A newline would end the value and start a new key, so it becomes a space; reading does
        // not undo this.
        if (c == '\n')
            value += ' ';
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

std::string Unescaped(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        text += value[i];
        // Only the %% doubling of UnitValue is undone: "100%%" reads back as "100%", and a lone %
        // is kept.
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')
            ++i;
    }
    return text;
}

} // namespace

std::optional<std::string> CalendarOf(const CScheduleTimes& times, std::string& error)
{
    // Each bool adds 0 or 1, so chosen counts the kinds of time given; none, or two such as
    // --daily with --hourly, is an error.
    const int chosen =
        !times.strDaily.empty() + !times.strWeeklyDay.empty() + times.bHourly + !times.strOnCalendar.empty();
    if (chosen != 1) {
        error = "give one of --daily HH:MM, --weekly DAY HH:MM, --hourly, --on-calendar EXPR";
        return std::nullopt;
    }
    if (times.bHourly)
        return "hourly";
    if (!times.strOnCalendar.empty()) {
        // A line break would let the value add further keys to the timer unit.
        if (times.strOnCalendar.find_first_of("\n\r") != std::string::npos) {
            error = "a calendar expression stands on one line";
            return std::nullopt;
        }
        return times.strOnCalendar;
    }
    // Daily and weekly share the clock check; when --daily is absent, the weekly time is the one
    // checked.
    const std::string& given = times.strDaily.empty() ? times.strWeeklyAt : times.strDaily;
    const std::optional<std::string> clock = ClockTimeOf(given);
    if (!clock) {
        error = "\"" + given + "\" is not a time of day as HH:MM (00:00 to 23:59)";
        return std::nullopt;
    }
    const std::string& at = *clock;
    if (times.strDaily.empty()) {
        const std::optional<std::string> day = WeekdayOf(times.strWeeklyDay);
        if (!day) {
            error = "\"" + times.strWeeklyDay + "\" is not a day of the week (Mon to Sun)";
            return std::nullopt;
        }
        // For example, --weekly tuesday 7:30 gives "Tue *-*-* 07:30:00", and --daily 7:30 gives
        // "*-*-* 07:30:00".
        return *day + " *-*-* " + at + ":00";
    }
    return "*-*-* " + at + ":00";
}

std::string ScheduleUnitName(const std::string& databaseFolder, int slot)
{
    // FNV-1a: the same mark for the same folder in every build of the program.
    std::uint32_t hash = 2166136261u;
    for (const char c : databaseFolder)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // Eight hex digits plus the terminator fill mark exactly.
    char mark[9];
    std::snprintf(mark, sizeof mark, "%08x", hash);
    // The prefix must equal kUnitPrefix in the schedule commands, which find units by it; slot 2
    // gives the prefix, "2-", then eight hex digits.
    return "zephyrcask-backup-" + std::to_string(slot) + "-" + mark;
}

std::string ServiceUnitText(const CScheduledBackup& backup)
{
    std::ostringstream text;
    text << "[Unit]\n"
         << "Description=Zephyrcask backup of the profile " << UnitValue(backup.strProfile) << "\n\n"
         << "[Service]\n"
         << "Type=oneshot\n"
         << "ExecStart=" << ExecWord(backup.strProgram) << ' ' << ExecWord("--database") << ' '
         << ExecWord(backup.strDatabaseFolder) << ' ' << ExecWord("backup") << ' ' << ExecWord(backup.strProfile) << ' '
         << ExecWord("--slot") << ' ' << ExecWord(std::to_string(backup.nSlot)) << ' ' << ExecWord("--scheduled")
         << (backup.bNotify ? " " + ExecWord("--notify") : "")
         << "\n"
         // A backup in the background should not slow down what the person is doing.
         << "Nice=10\n"
         << "IOSchedulingClass=idle\n";
    return text.str();
}

std::string TimerUnitText(const CScheduledBackup& backup)
{
    std::ostringstream text;
    text << "[Unit]\n"
         << "Description=Zephyrcask backup of the profile " << UnitValue(backup.strProfile) << ", on schedule\n"
         << kProfileKey << UnitValue(backup.strProfile) << "\n"
         << kSlotKey << backup.nSlot << "\n"
         << kFolderKey << UnitValue(backup.strDatabaseFolder) << "\n\n"
         << "[Timer]\n"
         << kCalendarKey << backup.strCalendar
         << "\n"
         // A run missed while the machine was off happens when it next starts.
         << "Persistent=true\n\n"
         << "[Install]\n"
         << "WantedBy=timers.target\n";
    return text.str();
}

std::optional<CScheduledBackup> ReadTimerUnit(const std::string& text)
{
    CScheduledBackup backup;
    bool named = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The key's length is cut off the front, since the line is known to start with that key.
        const auto valueOf = [&](const char* key) { return Unescaped(line.substr(std::string(key).size())); };
        if (line.rfind(kProfileKey, 0) == 0) {
            backup.strProfile = valueOf(kProfileKey);
            named = true;
        } else if (line.rfind(kSlotKey, 0) == 0) {
            backup.nSlot = std::atoi(valueOf(kSlotKey).c_str());
        } else if (line.rfind(kFolderKey, 0) == 0) {
            backup.strDatabaseFolder = valueOf(kFolderKey);
        } else if (line.rfind(kCalendarKey, 0) == 0) {
            backup.strCalendar = line.substr(std::string(kCalendarKey).size());
        }
    }
    // Only the profile key makes a unit count; slot, folder and calendar keep their defaults when
    // absent, so a slot-less timer reads as slot -1.
    return named ? std::optional(backup) : std::nullopt;
}
