#pragma once

#include <string>
#include <string_view>
#include <vector>

// A rules file as its lines, and back: every line ends with a line break in the file.
std::vector<std::string> RuleLinesOf(const std::string& text);
std::string RulesTextOf(const std::vector<std::string>& lines);

// Adds rule as the last line unless a line is that rule already. Returns whether it was added.
bool AddRuleLine(std::vector<std::string>* lines, const std::string& rule);

// The rule that leaves out exactly the entry at relative (its path below the item's root, "a/b"), anchored
// at the root, with a trailing slash for a folder; a character a pattern reads otherwise is taken as it is.
std::string AnchoredRuleFor(std::string_view relative, bool isFolder);
