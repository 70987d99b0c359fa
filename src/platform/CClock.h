#pragma once

#include <ctime>

// A local date and time, each part as people read it (month 1 to 12, four-digit year).
struct CLocalTime
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
};

// The moment a local time names (the earlier one of an hour that summer time repeats).
std::time_t TimeOf(const CLocalTime& local);

// The source of "now", behind an interface so that a test can fix the time.
class CClock
{
public:
    virtual ~CClock() = default;
    virtual CLocalTime Now() const = 0;
};

class CSystemClock final : public CClock
{
public:
    CLocalTime Now() const override;
};
