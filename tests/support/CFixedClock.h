#pragma once

#include "platform/CClock.h"

// A clock that says what the test set.
class CFixedClock final : public CClock
{
public:
    explicit CFixedClock(CLocalTime now = {1999, 12, 3, 14, 5, 9}) : m_now(now) {}

    void Set(CLocalTime now) { m_now = now; }
    CLocalTime Now() const override { return m_now; }

private:
    CLocalTime m_now;
};
