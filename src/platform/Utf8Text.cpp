#include "platform/Utf8Text.h"

void AppendUtf8(char32_t codePoint, std::string* text)
{
    if (codePoint < 0x80) {
        text->push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

char32_t NextUtf8Character(std::string_view text, std::size_t* at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    const std::size_t length = lead < 0x80                ? 1
                               : (lead >> 5) == 0x6       ? 2
                               : (lead >> 4) == 0xE       ? 3
                               : (lead >> 3) == 0x1E      ? 4
                                                          : 0;
    if (length == 0 || *at + length > text.size()) {
        ++*at;
        return 0;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(*at + i) & 0xC0) != 0x80) {
            ++*at;
            return 0;
        }
        c = (c << 6) | (byte(*at + i) & 0x3F);
    }
    *at += length;
    return c;
}
