/*
 * Converts between a time and its stamp name, both in UTC. Parsing checks the exact shape
 * character by character, builds the fields and converts them with timegm. A name is accepted only
 * if formatting the result gives back the same text.
 */
#include "engine/VersionStamp.h"

#include <cstdio>

std::string VersionStampOf(std::time_t when)
{
    std::tm utc = {};
    ::gmtime_r(&when, &utc);
    char text[80];
    // Fixed-width fields give every stamp of a four-digit year the same length, which is what
    // makes string order follow time order.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d.%02d.%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool ParseVersionStamp(std::string_view name, std::time_t* when)
{
    constexpr std::string_view kShape = "dddd-dd-ddTdd.dd.ddZ";
    if (name.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kShape[i] == 'd' ? !digit : name[i] != kShape[i])
            return false;
    }
    const auto number = [name](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (name[i] - '0');
        return value;
    };
    std::tm utc = {};
    utc.tm_year = number(0, 4) - 1900;
    utc.tm_mon = number(5, 2) - 1;
    utc.tm_mday = number(8, 2);
    utc.tm_hour = number(11, 2);
    utc.tm_min = number(14, 2);
    utc.tm_sec = number(17, 2);
    // The round trip also rejects fields out of range, such as hour 24 or second 60, which timegm
    // carries into the next day or minute.
    const std::time_t parsed = ::timegm(&utc);
    // A date that does not exist (February 30th) comes back as another one.
    if (parsed == -1 || VersionStampOf(parsed) != name)
        return false;
    *when = parsed;
    return true;
}
