#pragma once

#include <string>

class CAsOfView;

// A folder's entries, one line each in name order: name, kind, size (a folder's is the file system's, left
// out) and modification time to the nanosecond; the same lines for a folder on disk and for one as a view
// of a copy shows it at a backup, so that the two compare.
std::string FolderListing(const std::string& path);
std::string ViewListing(const CAsOfView& view, const std::string& below);

// The same for every entry below, depth first, each line with its path below the top.
std::string WholeFolderListing(const std::string& root);
std::string WholeViewListing(const CAsOfView& view);
