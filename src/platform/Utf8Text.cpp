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

// The length of the well-formed sequence at the start of bytes, 0 when there is none (Unicode's table
// of well-formed byte sequences: the second byte's range depends on the first).
std::size_t Utf8SequenceLength(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;   // shorter forms of U+0000 to U+07FF
        high = lead == 0xED ? 0x9F : high; // the surrogates U+D800 to U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;   // shorter forms of U+0000 to U+FFFF
        high = lead == 0xF4 ? 0x8F : high; // past U+10FFFF
    }
    if (length == 0 || bytes.size() < length)
        return 0;
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < 0x80 || next > 0xBF)
            return 0;
    }
    return length;
}

char32_t NextUtf8Character(std::string_view text, std::size_t* at)
{
    const std::size_t length = Utf8SequenceLength(text.substr(*at));
    const auto lead = static_cast<unsigned char>(text[*at]);
    if (length == 0) {
        ++*at;
        return 0;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[*at + i]) & 0x3F);
    *at += length;
    return c;
}
