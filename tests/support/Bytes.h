#pragma once

#include <string>

// "01 00 ff" as bytes; blanks are ignored.
std::string Bytes(const std::string& hex);
// Bytes as "01 00 FF", for readable failures.
std::string Hex(const std::string& bytes);
