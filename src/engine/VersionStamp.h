#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The name under which one backup keeps what it replaced or removed: the time the run started, in UTC to
// the second ("2026-12-13T03.00.00Z"), so that names sort as the times do and no change of clock (summer
// time, a move across time zones) gives two runs one name or puts them out of order.
std::string VersionStampOf(std::time_t when);
// The time a stamp names; false for a name that is not one.
bool ParseVersionStamp(std::string_view name, std::time_t* when);
