/*
 * Keeps the opened profile's items and their path-swapped twins in two parallel vectors, with the
 * slot and the opened and modified flags stored in the document. Replace, Add and Remove change
 * both vectors together and bracket each change with the matching Begin and End calls on every
 * watching view, so the list models stay in step.
 */
#include "pages/COpenedProfile.h"

#include "store/CZephyrcaskDoc.h"

namespace {

CProfileItem Swapped(const CProfileItem& item)
{
    // Only the two paths trade places; the kind is kept.
    return {item.strTo, item.strFrom, item.kind};
}

} // namespace

int COpenedProfile::Slot() const
{
    const int slot = m_doc.m_nOpenedProfile;
    // Both the opened flag and a slot from 0 to kProfileSlotCount - 1 are needed; otherwise the
    // answer is -1.
    return m_doc.m_bProfileOpened && slot >= 0 && slot < kProfileSlotCount ? slot : -1;
}

void COpenedProfile::Open(int slot, std::vector<CProfileItem> items)
{
    m_doc.m_nOpenedProfile = slot;
    m_doc.m_bProfileOpened = true;
    m_doc.m_bProfileModified = false;
    Replace(std::move(items));
}

void COpenedProfile::Close()
{
    m_doc.m_nOpenedProfile = -1;
    m_doc.m_bProfileOpened = false;
    m_doc.m_bProfileModified = false;
    Replace({});
}

void COpenedProfile::ForgetChanges()
{
    m_doc.m_bProfileModified = false;
}

void COpenedProfile::Replace(std::vector<CProfileItem> items)
{
    for (IView* view : m_views)
        view->BeginReset();
    m_items = std::move(items);
    // The restore rows are rebuilt from scratch so that row i always matches item i.
    m_restoreRows.clear();
    for (const CProfileItem& item : m_items)
        m_restoreRows.push_back(Swapped(item));
    for (IView* view : m_views)
        view->EndReset();
}

void COpenedProfile::Add(const CProfileItem& item)
{
    // The new item's row is the old size, told to the views before the push.
    const int row = static_cast<int>(m_items.size());
    for (IView* view : m_views)
        view->BeginInsert(row);
    m_items.push_back(item);
    m_restoreRows.push_back(Swapped(item));
    for (IView* view : m_views)
        view->EndInsert();
    m_doc.m_bProfileModified = true;
}

void COpenedProfile::Remove(int row)
{
    if (row >= 0 && row < static_cast<int>(m_items.size())) {
        for (IView* view : m_views)
            view->BeginRemove(row);
        m_items.erase(m_items.begin() + row);
        m_restoreRows.erase(m_restoreRows.begin() + row);
        for (IView* view : m_views)
            view->EndRemove();
    }
    m_doc.m_bProfileModified = true;
}
