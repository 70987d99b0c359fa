/*
 * Joins the six fields into text. Hour, minute and second are first cut to 16-bit unsigned values,
 * so an hour of -1 prints as 65535.
 */
#include "store/FormatDateTime.h"

std::string FormatDateTime(std::int32_t month, std::int32_t day, std::int32_t year, std::int32_t hour,
                           std::int32_t minute, std::int32_t second)
{
    const auto asUnsigned16 = [](std::int32_t value) { return std::to_string(static_cast<std::uint16_t>(value)); };
    return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year) + " " + asUnsigned16(hour) +
           ":" + asUnsigned16(minute) + ":" + asUnsigned16(second);
}
