/*
 * String helpers that split, join and compare paths by where kSeparator sits, without touching the
 * file system.
 */
#include "platform/Paths.h"

bool EndsWithSeparator(std::string_view path)
{
    return !path.empty() && path.back() == kSeparator;
}

std::string WithTrailingSeparator(std::string path)
{
    if (!EndsWithSeparator(path))
        path += kSeparator;
    return path;
}

std::string_view LastPathComponent(std::string_view path)
{
    const auto separator = path.rfind(kSeparator);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string ParentFolder(std::string_view path)
{
    const auto separator = path.rfind(kSeparator);
    if (separator == std::string_view::npos)
        return ".";
    // A separator at index 0 is the root itself: "/a" gives "/", where cutting before it would
    // give an empty string.
    return separator == 0 ? std::string(1, kSeparator) : std::string(path.substr(0, separator));
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    // No separator is doubled when the folder already ends with one: "/" and "x" give "/x".
    return EndsWithSeparator(folder) ? folder + name : folder + kSeparator + name;
}

bool IsAtOrBelow(std::string_view path, std::string_view folder)
{
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == kSeparator);
}
