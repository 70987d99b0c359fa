/*
 * Turns the stamps of dropped versions into a sentence, each stamp as local time where it parses
 * and as it is otherwise, with "backup" for a single one.
 */
#include "engine/DroppedVersions.h"

#include "engine/AsOfTime.h"
#include "engine/VersionStamp.h"
#include "platform/TextList.h"

std::string DroppedVersionsText(const CDroppedVersions& dropped)
{
    std::vector<std::string> times;
    for (const std::string& stamp : dropped.stamps) {
        std::time_t when = 0;
        times.push_back(ParseVersionStamp(stamp, &when) ? LocalTimeText(when) : stamp);
    }
    return "To make room on its drive, the earlier versions of " + dropped.strCopy + " kept by the " +
           (times.size() == 1 ? "backup" : "backups") + " of " + ListInWords(times) + " were removed.";
}
