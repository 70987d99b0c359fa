#pragma once

#include <string>
#include <vector>

// The versions of a copy that a backup removed to make room on the copy's full drive.
struct CDroppedVersions
{
    std::string strCopy;
    std::vector<std::string> stamps; // the backups whose versions went, oldest first
};

// Says which, in a sentence: "To make room on its drive, the earlier versions of /media/stick/Docs kept by
// the backups of 2026-12-01 03:00:00 and 2026-12-02 03:00:00 were removed."
std::string DroppedVersionsText(const CDroppedVersions& dropped);
