#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>

// Prints a JSON document indented. Names and paths are bytes; JSON wants UTF-8, so invalid sequences
// become U+FFFD.
void PrintJson(const nlohmann::json& value, std::ostream& out);
