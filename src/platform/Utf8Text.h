#pragma once

#include <string>
#include <string_view>

// Names are bytes; where they are read as text, these decode and encode UTF-8.

// Appends the UTF-8 of a code point.
void AppendUtf8(char32_t codePoint, std::string* text);

// The length of the well-formed UTF-8 sequence at the start of bytes, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view bytes);

// Decodes the character at text[*at] and moves past it; 0 for a byte that starts no well-formed UTF-8
// sequence, which is passed over alone.
char32_t NextUtf8Character(std::string_view text, std::size_t* at);
