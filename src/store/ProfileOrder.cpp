/*
 * Collects the slots that have a non-empty name and sorts them by their six creation fields,
 * compared as one tuple with the year first and the second last. stable_sort keeps equal times in
 * slot order.
 */
#include "store/ProfileOrder.h"

#include <algorithm>
#include <tuple>

#include "store/CZephyrcaskDoc.h"

std::vector<int> ProfilesInCreationOrder(const CZephyrcaskDoc& doc)
{
    std::vector<int> slots;
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        if (!doc.m_strProfileName[slot].empty())
            slots.push_back(slot);
    }
    const auto creationTime = [&doc](int slot) {
        return std::tuple(doc.m_nCreatedYear[slot], doc.m_nCreatedMonth[slot], doc.m_nCreatedDay[slot],
                          doc.m_nCreatedHour[slot], doc.m_nCreatedMinute[slot], doc.m_nCreatedSecond[slot]);
    };
    std::stable_sort(slots.begin(), slots.end(),
                     [&](int left, int right) { return creationTime(left) < creationTime(right); });
    return slots;
}
