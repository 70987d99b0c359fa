#pragma once

#include <ctime>
#include <string>
#include <vector>

// One backup a profile's copies can be had back as: its stamp and when it ran.
struct CRestorePoint
{
    std::string strStamp;
    std::time_t when = 0;
};

// The restore points of the copies at copyPaths, one per backup (the copies' runs merged by stamp),
// newest first. 0, or errno with *unreadable the copy whose versions could not be read.
int ListRestorePoints(const std::vector<std::string>& copyPaths, std::vector<CRestorePoint>* points,
                      std::string* unreadable);
