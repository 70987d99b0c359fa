/*
 * Converts a local calendar time to a time_t through mktime, and CSystemClock reads the current
 * time as local calendar parts.
 */
#include "platform/CClock.h"

#include <ctime>

std::time_t TimeOf(const CLocalTime& local)
{
    std::tm parts{};
    parts.tm_year = local.nYear - 1900;
    parts.tm_mon = local.nMonth - 1;
    parts.tm_mday = local.nDay;
    parts.tm_hour = local.nHour;
    parts.tm_min = local.nMinute;
    parts.tm_sec = local.nSecond;
    // A tm_isdst of -1 lets mktime decide whether summer time applies; mktime also normalises
    // parts out of range, so day 32 of January becomes February 1.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

CLocalTime CSystemClock::Now() const
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local tm rather than the shared static one that localtime returns.
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}
