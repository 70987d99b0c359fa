#pragma once

#include <string>
#include <string_view>

// The one path separator; every rule of the program that speaks of "the separator" means this.
constexpr char kSeparator = '/';

bool EndsWithSeparator(std::string_view path);

// The path with one separator at its end (the path itself when it already has one).
std::string WithTrailingSeparator(std::string path);

// The folder a path lies in: "/" for an entry of the root, "." for a bare name.
std::string ParentFolder(std::string_view path);

// name in folder, with one separator between them; name alone when folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// The last component of a path that has no trailing separator ("/a/b" gives "b").
std::string_view LastPathComponent(std::string_view path);

// Whether path is folder or lies below it ("a/b" is at or below "a", "ab" is not).
bool IsAtOrBelow(std::string_view path, std::string_view folder);
