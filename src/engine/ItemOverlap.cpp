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

CChain ChainOf(std::string path)
{
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    CChain chain;
    struct stat st = {};
    if (::lstat(path.c_str(), &st) == 0) {
        chain.bExists = true;
        chain.bIsFolder = S_ISDIR(st.st_mode);
        chain.self = {st.st_dev, st.st_ino};
    }
    // The folders above: from the nearest one that exists, resolved, up to the root.
    std::string folder = path == "/" ? std::string() : ParentFolder(path);
    char resolved[PATH_MAX];
    while (!folder.empty() && ::realpath(folder.c_str(), resolved) == nullptr)
        folder = folder == "/" || folder == "." ? std::string() : ParentFolder(folder);
    if (folder.empty())
        return chain;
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

} // namespace

EOverlap FindOverlap(const std::string& source, const std::string& destination)
{
    const CChain from = ChainOf(source);
    const CChain to = ChainOf(destination);
    if (from.bExists && to.bExists && from.self == to.self)
        return EOverlap::Same;
    if (from.bIsFolder && Contains(to.ancestors, from.self))
        return EOverlap::DestinationInsideSource;
    if (to.bIsFolder && Contains(from.ancestors, to.self))
        return EOverlap::SourceInsideDestination;
    return EOverlap::None;
}
