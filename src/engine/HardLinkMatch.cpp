/*
 * Tells whether a copy keeps the original's hard-link groups by remembering, on each side, the
 * first path met for each device and inode.
 */
#include "engine/HardLinkMatch.h"

namespace {

std::string Describe(const std::string& firstName, const std::string& path)
{
    return firstName == path ? "a file of its own" : "one file with " + firstName;
}

} // namespace

void CHardLinkMatch::Compare(const struct stat& a, const struct stat& b, const std::string& path,
                             std::vector<CDifference>& differences)
{
    // Neither has a second name, so neither is remembered and the two match.
    if (a.st_nlink < 2 && b.st_nlink < 2)
        return;
    const std::string original = FirstName(m_original, a, path);
    const std::string copy = FirstName(m_copy, b, path);
    if (original != copy)
        differences.push_back({"hard link", path, Describe(original, path) + " / " + Describe(copy, path)});
}

std::string CHardLinkMatch::FirstName(CGroups& groups, const struct stat& st, const std::string& path)
{
    if (st.st_nlink < 2)
        return path;
    // try_emplace keeps an entry already there, so the first path met stays the group's name; a
    // new file records path and gets it back.
    return groups.try_emplace({st.st_dev, st.st_ino}, path).first->second;
}
