/*
 * Escapes, unescapes and splits the tab-separated fields of one-record-a-line files. EscapeField's
 * output never holds a tab or a line break, so SplitFields on a line of joined fields gives back
 * each field for UnescapeField.
 */
#include "engine/LineFields.h"

#include <cstdio>
#include <cstdlib>

std::string EscapeField(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char code[4];
            // A tab becomes "%09" and '%' itself "%25", so text that already looks like an escape
            // comes back unchanged.
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool UnescapeField(const std::string& field, std::string* text)
{
    text->clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            *text += field[i];
            continue;
        }
        const std::string hex = field.substr(i + 1, 2);
        char* end = nullptr;
        const long value = std::strtol(hex.c_str(), &end, 16);
        // Fails for a '%' with fewer than two characters after it, or with two that strtol does
        // not read as hex, such as "%4" or "%zz".
        if (hex.size() != 2 || end != hex.c_str() + 2)
            return false;
        *text += static_cast<char>(value);
        i += 2;
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // An empty line gives one empty field, and a trailing tab gives a last empty field.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}
