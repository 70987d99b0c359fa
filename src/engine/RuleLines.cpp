/*
 * Splits rules text into lines and joins it back, appends a rule only when it is not there yet,
 * and builds an escaped rule anchored at the root for one path.
 */
#include "engine/RuleLines.h"

#include <algorithm>

std::vector<std::string> RuleLinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    // A trailing line break makes no empty last line: "a\nb\n" and "a\nb" both give {"a","b"}, an
    // empty text gives no lines, and "a\n\nb" keeps its empty middle line.
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a break has find return npos, which is clamped to the end of the
        // text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string RulesTextOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool AddRuleLine(std::vector<std::string>* lines, const std::string& rule)
{
    if (std::find(lines->begin(), lines->end(), rule) != lines->end())
        return false;
    lines->push_back(rule);
    return true;
}

std::string AnchoredRuleFor(std::string_view relative, bool isFolder)
{
    std::string rule = "/";
    for (std::size_t at = 0; at < relative.size(); ++at) {
        const char c = relative[at];
        // A space at the end would be cut off as the line is read.
        if (std::string_view("*?[\\").find(c) != std::string_view::npos || (c == ' ' && at + 1 == relative.size()))
            rule += '\\';
        rule += c;
    }
    if (isFolder)
        rule += '/';
    return rule;
}
