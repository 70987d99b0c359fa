#pragma once

#include <QCollator>
#include <QString>
#include <string>
#include <vector>

#include "platform/FolderListing.h"

// The order a file manager lists a folder's entries in, the order a person searches in: folders first,
// then the rest; in each group by a case-insensitive, number-aware comparison of the names, those
// starting with a dot after the others.
class CEntryOrder
{
public:
    CEntryOrder();
    // Whether the entry (its name shown as text) comes before the other.
    bool Before(const CFolderEntry& a, const QString& aText, const CFolderEntry& b, const QString& bText) const;

private:
    QCollator m_collator;
};

// The entries of a local folder in that order. None when the folder cannot be read.
std::vector<CFolderEntry> ListFolderEntries(const std::string& folder);
