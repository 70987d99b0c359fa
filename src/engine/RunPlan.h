#pragma once

#include <string>
#include <vector>

#include "engine/CRunHost.h"
#include "engine/MirrorChanges.h"
#include "engine/MirrorCounts.h"

// What a run would do with one row: the changes its copy would make, or why it would not copy.
struct CItemPlan
{
    int nRow = 0;
    std::string strFrom;
    std::string strTo;
    EItemOutcome outcome = EItemOutcome::Copied; // Copied: the row would be copied with these changes
    std::string strReason;                       // why not, when it would not be copied
    CMirrorCounts counts;                        // what the copy would count
    std::vector<std::string> problems;           // what the copy would fail at, one line each
    std::string strAsOf; // when strFrom is rebuilt as it was at a backup: that backup's time, as a person reads it
};

// Receives a plan row by row: each row's start, the changes its copy would make, then its plan.
class CPlanReceiver : public CChangeSink
{
public:
    virtual void OnItemStart(const CItemPlan& item) = 0;
    virtual void OnItemPlanned(const CItemPlan& plan) = 0;
};
