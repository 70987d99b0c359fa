/*
 * Joins parts with ", " and puts " and " before the last; no parts gives empty text.
 */
#include "platform/TextList.h"

std::string ListInWords(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}
