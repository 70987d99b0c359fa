#include "controls/FolderEntries.h"

#include <QCollator>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/CFd.h"
#include "platform/Folders.h"
#include "qtbase/QtText.h"

std::vector<CFolderEntry> ListFolderEntries(const std::string& folder)
{
    std::vector<CFolderEntry> entries;
    const CFd listing(OpenFolder(folder));
    if (!listing.IsOpen())
        return entries;
    int error = 0;
    for (std::string& name : ListFolderNames(listing.Get(), &error)) {
        // A link to a folder is what a person sees as that folder; a broken link is not one.
        struct stat st = {};
        const bool isFolder = ::fstatat(listing.Get(), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({std::move(name), isFolder});
    }

    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Each name is turned into text once, not once per comparison.
    std::vector<std::pair<QString, CFolderEntry>> keyed;
    keyed.reserve(entries.size());
    for (CFolderEntry& entry : entries)
        keyed.emplace_back(ToQt(entry.strName), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [&collator](const auto& a, const auto& b) {
        const bool aDot = a.second.strName.front() == '.';
        const bool bDot = b.second.strName.front() == '.';
        if (a.second.bFolder != b.second.bFolder)
            return a.second.bFolder;
        if (aDot != bDot)
            return bDot;
        return collator.compare(a.first, b.first) < 0;
    });
    entries.clear();
    for (auto& [text, entry] : keyed)
        entries.push_back(std::move(entry));
    return entries;
}
