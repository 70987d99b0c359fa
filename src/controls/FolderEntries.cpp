/*
 * Lists a local folder's entries in display order. ListFolderEntries gathers every batch
 * ReadFolderEntries hands over, turns each name into text once, and stable-sorts them with
 * CEntryOrder. That order's collator compares names case-insensitively and reads digit runs as
 * numbers.
 */
#include "controls/FolderEntries.h"

#include <algorithm>

#include "qtbase/QtText.h"

// Under the C locale the collator is given English instead.
CEntryOrder::CEntryOrder() : m_collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode sorts "file2" before "file10".
    m_collator.setNumericMode(true);
}

bool CEntryOrder::Before(const CFolderEntry& a, const QString& aText, const CFolderEntry& b, const QString& bText) const
{
    const bool aDot = a.strName.front() == '.';
    const bool bDot = b.strName.front() == '.';
    // Folder versus non-folder is settled first; the dot rule applies only within a group.
    if (a.bFolder != b.bFolder)
        return a.bFolder;
    // For example, comparing "a" with ".a" gives bDot true, so "a" comes first.
    if (aDot != bDot)
        return bDot;
    return m_collator.compare(aText, bText) < 0;
}

std::vector<CFolderEntry> ListFolderEntries(const std::string& folder)
{
    std::vector<CFolderEntry> entries;
    ReadFolderEntries(SystemCalls(), folder, [&entries](std::vector<CFolderEntry>&& batch) {
        entries.insert(entries.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    });
    const CEntryOrder order;
    // Each name is turned into text once, not once per comparison.
    std::vector<std::pair<QString, CFolderEntry>> keyed;
    keyed.reserve(entries.size());
    for (CFolderEntry& entry : entries)
        keyed.emplace_back(ToQt(entry.strName), std::move(entry));
    // The sort is stable, so names the collator calls equal keep the order they were read in.
    std::stable_sort(keyed.begin(), keyed.end(), [&order](const auto& a, const auto& b) {
        return order.Before(a.second, a.first, b.second, b.first);
    });
    entries.clear();
    for (auto& [text, entry] : keyed)
        entries.push_back(std::move(entry));
    return entries;
}
