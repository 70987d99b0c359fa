#pragma once

#include <functional>

#include "engine/CopyProgress.h"

// Records the last progress a copy reported; can run a test's action at each report (to make a fault
// happen in the middle of a copy) and cancel when told.
class CRecordingMonitor final : public CCopyMonitor
{
public:
    void OnProgress(const CCopyProgress& progress) override
    {
        m_last = progress;
        ++m_nReports;
        if (m_onProgress)
            m_onProgress(progress);
    }
    bool IsCancelled() const override { return m_bCancel; }

    CCopyProgress m_last;
    int m_nReports = 0;
    bool m_bCancel = false;
    std::function<void(const CCopyProgress&)> m_onProgress;
};
