#pragma once

#include <cstdint>
#include <string>

#include "platform/CClock.h"

// The texts of the freedesktop.org trash layout: the names entries take in files/ and info/, an info
// file's content, and a line of the folder size cache.

// What an info file's name ends with.
constexpr const char* kTrashInfoSuffix = ".trashinfo";

// Percent-encodes a path as info files and the size cache hold it (RFC 2396), '/' kept.
std::string EscapedTrashPath(const std::string& path);

// The content of an info file: the original path (as the info file names it) and the deletion date.
std::string TrashInfoText(const std::string& path, const CLocalTime& deleted);

// The name an entry first called name takes in files/ on its attempt-th try (1 for the first): name
// itself, then name.2, name.3 and so on. A name too long to have ".trashinfo" added within the longest
// name a folder holds is shortened to its start and its extension, cut between characters.
std::string TrashEntryName(const std::string& name, std::uint64_t attempt);

// A line of the size cache: a trashed folder's disk use, its info file's modification time, its name.
std::string DirectorySizesLine(std::uint64_t bytes, std::int64_t infoTime, const std::string& name);
