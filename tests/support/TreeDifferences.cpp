/*
 * Runs CompareTrees, gathering every difference it reports, then sorts them by path one name at a
 * time, so tests see the same order whatever order the file systems list entries in.
 */
#include "support/TreeDifferences.h"

#include <algorithm>
#include <string_view>

namespace {

// The path's names one by one: "a/b" comes before "a.txt" as a walk meets them.
std::vector<std::string_view> NamesOf(const std::string& path)
{
    std::vector<std::string_view> names;
    // For "a/b" the split gives "a" and then "b". Compared name by name, "a" sorts before "a.txt",
    // where the whole strings would put "a.txt" first because '.' is below '/'. An empty path
    // gives one empty name.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        names.push_back(std::string_view(path).substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace

CFoundDifferences FindDifferences(const std::string& original, const std::string& copy, CSystemCalls& originalCalls,
                                  CSystemCalls& copyCalls, const CExclusionRules* rules)
{
    CFoundDifferences found;
    found.comparison = CompareTrees(
        original, copy, [](const std::string&, std::uint64_t) {},
        [&found](const CDifference& difference) { found.differences.push_back(difference); }, originalCalls, copyCalls,
        rules);
    // Stable, so differences with the same path keep the order the comparison reported them in.
    std::stable_sort(found.differences.begin(), found.differences.end(),
                     [](const CDifference& a, const CDifference& b) { return NamesOf(a.strPath) < NamesOf(b.strPath); });
    return found;
}
