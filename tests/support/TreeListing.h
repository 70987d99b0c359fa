#pragma once

#include <string>

// Every entry below a folder, one line each, in name order: relative path, type, mode, size, modification
// time to the nanosecond, and the content (a checksum) or the link target. Two trees are exact copies of
// each other exactly when their listings are equal.
std::string ListTree(const std::string& root);
