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
