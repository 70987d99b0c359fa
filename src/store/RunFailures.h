#pragma once

#include <string>
#include <vector>

// An item of a run that did not end copied, with each problem it met, one line each ("Disk full while
// accessing /media/stick/Photos/a.jpg."). A run with any is a failed run, whatever its log record's counts.
struct CItemFailure
{
    std::string strItem; // the item's from path as the run saw it (a restore's is the copy)
    std::vector<std::string> problems;

    bool operator==(const CItemFailure&) const = default;
};
