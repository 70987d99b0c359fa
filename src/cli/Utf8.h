#pragma once

#include <string_view>

// Whether the bytes are well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past
// U+10FFFF, which is what a strict JSON reader accepts.
bool IsUtf8(std::string_view bytes);
