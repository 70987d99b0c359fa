/*
 * Turns the text a person gives for a moment into a time_t, and a time_t back into local-time
 * text. The forms are tried in a fixed order: the words "now", "today" and "yesterday", then a
 * versions-folder stamp, a full local date and time, a date alone (meaning the end of that day),
 * and "N unit ago". Local dates go through mktime with tm_isdst set to -1, so the system decides
 * whether daylight saving applies to that day.
 */
#include "engine/AsOfTime.h"

#include <cstdio>

#include "engine/VersionStamp.h"

namespace {

// The last second of the day when lies in, local time.
std::time_t EndOfDay(std::time_t when)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    // -1 lets mktime work out daylight saving for 23:59:59 itself, rather than keeping the flag
    // localtime gave for the original moment.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::optional<std::time_t> LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    // A copy is kept because mktime normalises the fields in place; for example, 2026-02-30 comes
    // back as March 2, so tm_mon differs and the text is refused.
    const std::tm asked = local;
    const std::time_t when = std::mktime(&local);
    // A day or a time that does not exist comes back as another one.
    if (when == -1 || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon || local.tm_min != asked.tm_min)
        return std::nullopt;
    return when;
}

} // namespace

std::optional<std::time_t> ParseAsOfTime(const std::string& text, std::time_t now)
{
    constexpr std::time_t kDay = 24 * 60 * 60;
    if (text == "now")
        return now;
    if (text == "today")
        return EndOfDay(now);
    if (text == "yesterday")
        return EndOfDay(now - kDay);
    // The stamp form is tried before the date patterns.
    if (std::time_t stamp = 0; ParseVersionStamp(text, &stamp))
        return stamp;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char end = 0;
    // The trailing %c fills only when something follows the seconds, which makes the count 7 and
    // rejects the text; exactly 6 means nothing follows.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &end) == 6)
        return LocalTime(year, month, day, hour, minute, second);
    // A full date and time already failed above, so here a space after the day fills %c and gives
    // 4, which is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) == 3) {
        const std::optional<std::time_t> start = LocalTime(year, month, day, 0, 0, 0);
        // The start of the day is checked first so that a day that does not exist gives nothing;
        // otherwise the result is 23:59:59 of that day.
        return start ? std::optional<std::time_t>(EndOfDay(*start)) : std::nullopt;
    }
    long count = 0;
    char unit[16] = {};
    // For example, "3 days ago" reads count 3 and unit "days", leaving %c unfilled, so the count
    // is 2; the result is now minus 3 × 86400 seconds.
    if (std::sscanf(text.c_str(), "%ld %15s ago%c", &count, unit, &end) == 2 && count >= 0) {
        const std::string units(unit);
        const std::time_t seconds = units == "day" || units == "days"     ? kDay
                                    : units == "hour" || units == "hours" ? 60 * 60
                                    : units == "week" || units == "weeks" ? 7 * kDay
                                                                          : 0;
        if (seconds != 0)
            return now - count * seconds;
    }
    return std::nullopt;
}

// Uses the same layout the date-and-time pattern above reads, so the text parses back to the same
// second.
std::string LocalTimeText(std::time_t when)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
