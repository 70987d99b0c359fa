#pragma once

#include <cstdint>
#include <string>

// "month/day/year hour:minute:second", every number in decimal without leading zeros (12/3/1999 14:5:9).
// Hour, minute and second are taken as 16-bit unsigned values, as they were stored.
std::string FormatDateTime(std::int32_t month, std::int32_t day, std::int32_t year, std::int32_t hour,
                           std::int32_t minute, std::int32_t second);
