/*
 * Finds where the paths of copy items collide on disk. FindOverlap compares a source and a
 * destination by device and inode: each path's own, and those of every existing folder above it up
 * to the root. The shared-destination checks instead turn each to path into a landing path,
 * resolved as far as it exists and written as given beyond that. Two such paths that are equal, or
 * nested either way, count as shared.
 */
#include "engine/ItemOverlap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace {

using CIdentity = std::pair<dev_t, ino_t>;

struct CChain
{
    bool bExists = false;             // the path itself is there
    bool bIsFolder = false;           // ... and is a real folder, not a link to one
    CIdentity self{};                 // its identity, when it exists
    std::vector<CIdentity> ancestors; // every existing folder above it, up to the root
};

std::string WithoutTrailingSeparators(std::string path)
{
    // Stopping at one character keeps "/" as the root instead of emptying it.
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    return path;
}

CChain ChainOf(const std::string& spelled)
{
    const std::string path = WithoutTrailingSeparators(spelled);
    CChain chain;
    struct stat st = {};
    // lstat is used, so a link to a folder counts as the link itself and is never taken as the
    // folder that holds the other path.
    if (::lstat(path.c_str(), &st) == 0) {
        chain.bExists = true;
        chain.bIsFolder = S_ISDIR(st.st_mode);
        chain.self = {st.st_dev, st.st_ino};
    }
    // The folders above: from the nearest one that exists, resolved, up to the root.
    std::string folder = path == "/" ? std::string() : ParentFolder(path);
    char resolved[PATH_MAX];
    // Climbs until a parent resolves, giving up after "/" or "."; in that case ancestors stay
    // empty and only Same can come of this path.
    while (!folder.empty() && ::realpath(folder.c_str(), resolved) == nullptr)
        folder = folder == "/" || folder == "." ? std::string() : ParentFolder(folder);
    if (folder.empty())
        return chain;
    // Each resolved level is stat-ed; a level that fails is skipped rather than ending the walk,
    // and the loop ends after "/".
    for (std::string level = resolved;; level = ParentFolder(level)) {
        if (::stat(level.c_str(), &st) == 0)
            chain.ancestors.emplace_back(st.st_dev, st.st_ino);
        if (level == "/")
            break;
    }
    return chain;
}

bool Contains(const std::vector<CIdentity>& identities, const CIdentity& identity)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// Where a copy lands: the longest part of the path that exists, resolved (links, "." and ".."), then
// the names not made yet as written, "." dropped and ".." taking back one name.
std::string LandingPath(const std::string& path)
{
    std::vector<std::string> notMadeYet; // last name first
    std::string existing = WithoutTrailingSeparators(path);
    std::string landing;
    char resolved[PATH_MAX];
    // Peels names off the end until a prefix resolves. With only /x there, "/x/new/../y" records
    // y, "..", new, and landing starts as /x resolved.
    while (!existing.empty()) {
        if (::realpath(existing.c_str(), resolved) != nullptr) {
            landing = resolved;
            break;
        }
        if (existing == "/" || existing == ".")
            break;
        notMadeYet.emplace_back(LastPathComponent(existing));
        existing = WithoutTrailingSeparators(ParentFolder(existing));
    }
    // Replays the names in path order: new gives /x/new, ".." returns to /x, and y gives /x/y.
    for (auto name = notMadeYet.rbegin(); name != notMadeYet.rend(); ++name) {
        if (*name == "..")
            landing = ParentFolder(landing);
        else if (!name->empty() && *name != ".")
            landing = WithTrailingSeparator(landing) + *name;
    }
    return landing;
}

bool LiesInside(const std::string& inner, const std::string& outer)
{
    // The boundary must be a separator, so "/data2" is not inside "/data" but "/data/a" is; an
    // outer of "/" already ends in one.
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (EndsWithSeparator(outer) || inner[outer.size()] == kSeparator);
}

bool SharesCopy(const std::string& first, const std::string& second)
{
    return first == second || LiesInside(first, second) || LiesInside(second, first);
}

} // namespace

EOverlap FindOverlap(const std::string& source, const std::string& destination)
{
    const CChain from = ChainOf(source);
    const CChain to = ChainOf(destination);
    // Both must exist, since two missing paths both hold the zero identity.
    if (from.bExists && to.bExists && from.self == to.self)
        return EOverlap::Same;
    // Ancestors cover only folders that exist, so a destination still to be made inside the source
    // is found through its nearest existing parent.
    if (from.bIsFolder && Contains(to.ancestors, from.self))
        return EOverlap::DestinationInsideSource;
    if (to.bIsFolder && Contains(from.ancestors, to.self))
        return EOverlap::SourceInsideDestination;
    return EOverlap::None;
}

int FindSharedDestination(const std::vector<CProfileItem>& items, const std::string& toPath)
{
    const std::string landing = LandingPath(toPath);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (SharesCopy(LandingPath(items[i].strTo), landing))
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> FindSharedDestinations(const std::vector<std::string>& toPaths)
{
    std::vector<std::string> landings;
    for (const std::string& toPath : toPaths)
        landings.push_back(LandingPath(toPath));
    std::vector<int> shared(toPaths.size(), -1);
    // Each later path takes the first earlier one it shares with: landings /a, /b, /a/c give -1,
    // -1, 0.
    for (std::size_t later = 0; later < landings.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later && shared[later] < 0; ++earlier) {
            if (SharesCopy(landings[earlier], landings[later]))
                shared[later] = static_cast<int>(earlier);
        }
    }
    return shared;
}
