/*
 * Reports how the extended attributes of two entries differ. Each list is read either by name
 * below its folder or from an open descriptor. If either read fails, one "unreadable" difference
 * is added and nothing else. Otherwise the two sorted lists are merged in a single pass.
 */
#include "engine/AttributeCompare.h"

#include <cstring>

#include "platform/XattrList.h"

namespace {

int ReadXattrsOf(const CEntryRef& entry, std::vector<CXattr>* xattrs)
{
    return entry.IsNamed() ? ReadXattrs(entry.nDirFd, entry.pszName, xattrs, entry.Calls())
                           : ReadXattrs(entry.nFd, nullptr, xattrs, entry.Calls());
}

} // namespace

void CompareAttributes(const CEntryRef& original, const CEntryRef& copy, const std::string& path,
                       std::vector<CDifference>& differences)
{
    std::vector<CXattr> a;
    std::vector<CXattr> b;
    int error = ReadXattrsOf(original, &a);
    // The copy is read only after the original succeeds, so the error reported is the first
    // failure.
    if (error == 0)
        error = ReadXattrsOf(copy, &b);
    if (error != 0) {
        differences.push_back({"unreadable", path, std::string("extended attributes: ") + std::strerror(error)});
        return;
    }
    // Both lists are in name order: one pass over them meets every name once.
    for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
        // An exhausted side forces the other: -1 takes from the original, 1 from the copy. For
        // example, a={x,y} and b={y,z} give x only in the original, y compared, and z only in the
        // copy.
        const int order = j == b.size() ? -1 : i == a.size() ? 1 : a[i].strName.compare(b[j].strName);
        if (order < 0) {
            differences.push_back({"attribute", path, a[i++].strName + ": only in the original"});
        } else if (order > 0) {
            differences.push_back({"attribute", path, b[j++].strName + ": only in the copy"});
        } else {
            if (a[i].strValue != b[j].strValue)
                differences.push_back({"attribute", path, a[i].strName + ": changed"});
            ++i;
            ++j;
        }
    }
}
