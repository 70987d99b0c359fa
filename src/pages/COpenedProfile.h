#pragma once

#include <vector>

#include "store/ProfileFile.h"

class CZephyrcaskDoc;

// The profile the pages work on, and the one owner of it: its slot and flags (kept in the document,
// where the runs and the close sequence read them) and its items. The Define page's item list, the
// Backup page's list and the hidden restore list are views of it that it keeps in step; nothing else
// changes them.
class COpenedProfile
{
public:
    // A list kept in step, told before and after each change of the items.
    class IView
    {
    public:
        virtual void BeginReset() = 0;
        virtual void EndReset() = 0;
        virtual void BeginInsert(int row) = 0;
        virtual void EndInsert() = 0;
        virtual void BeginRemove(int row) = 0;
        virtual void EndRemove() = 0;

    protected:
        ~IView() = default;
    };

    explicit COpenedProfile(CZephyrcaskDoc& doc) : m_doc(doc) {}

    // The opened slot, or -1 when none is open.
    int Slot() const;
    const std::vector<CProfileItem>& Items() const { return m_items; }
    // The items with their two paths swapped: what a restore copies, from each copy to its original.
    const std::vector<CProfileItem>& RestoreRows() const { return m_restoreRows; }

    // Opens the slot with these items: nothing unsaved yet.
    void Open(int slot, std::vector<CProfileItem> items);
    // Nothing is open any more: no slot, no items, no unsaved changes.
    void Close();
    // The changes made since the last save are not to be offered for saving any more.
    void ForgetChanges();
    // Appends an item or removes a row; either leaves unsaved changes.
    void Add(const CProfileItem& item);
    void Remove(int row);

    // Called by each list as it is made.
    void Watch(IView* view) { m_views.push_back(view); }

private:
    void Replace(std::vector<CProfileItem> items);

    CZephyrcaskDoc& m_doc;
    std::vector<CProfileItem> m_items;
    std::vector<CProfileItem> m_restoreRows;
    std::vector<IView*> m_views;
};
