/*
 * Converts between hex text and raw bytes for test data and messages. Bytes pairs up hex digits,
 * skipping whitespace. Hex prints each byte as two upper-case digits separated by spaces.
 */
#include "support/Bytes.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

std::string Bytes(const std::string& hex)
{
    std::string bytes;
    std::string digits;
    for (const char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        digits += c;
        if (digits.size() == 2) {
            // Each pair is read in base 16, so "ff" becomes the byte 255.
            bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    if (!digits.empty())
        throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    std::string hex;
    // Two digits plus the terminator.
    char byte[4];
    for (const char c : bytes) {
        // The cast keeps bytes above 0x7F from sign-extending into more than two digits.
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
        hex += (hex.empty() ? "" : " ") + std::string(byte);
    }
    return hex;
}
