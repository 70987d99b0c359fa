#include "controls/FolderEntries.h"

#include <QCollator>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "qtbase/QtText.h"

namespace {

bool LeadsToFolder(DIR* listing, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    // A link to a folder is what a person sees as that folder; a broken link is not one.
    struct stat st = {};
    return ::fstatat(::dirfd(listing), entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::vector<CFolderEntry> ListFolderEntries(const std::string& folder)
{
    std::vector<CFolderEntry> entries;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back({name, LeadsToFolder(listing, *entry)});
    }
    ::closedir(listing);

    // The C locale's collation compares code points and knows no numbers; a person under it still
    // expects "item9" before "item10", so it falls back to English rules.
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
