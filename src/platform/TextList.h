#pragma once

#include <string>
#include <vector>

// Parts as a sentence lists them: "a", "a and b", "a, b and c".
std::string ListInWords(const std::vector<std::string>& parts);
