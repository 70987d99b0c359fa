#pragma once

#include <string>
#include <vector>

// The fields of the small text files kept beside copies and in our state: one record a line, fields
// apart by tabs. A field may hold any byte but NUL; tabs, line breaks and '%' are written %XX.
std::string EscapeField(const std::string& text);
// False for a field whose escapes are broken.
bool UnescapeField(const std::string& field, std::string* text);
std::vector<std::string> SplitFields(const std::string& line);
