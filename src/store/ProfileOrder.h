#pragma once

#include <vector>

class CZephyrcaskDoc;

// The slots that hold a profile, in the order the Profiles page lists them: ascending creation time,
// compared as (year, month, day, hour, minute, second), equal times in slot order.
std::vector<int> ProfilesInCreationOrder(const CZephyrcaskDoc& doc);
