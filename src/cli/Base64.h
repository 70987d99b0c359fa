#pragma once

#include <string>
#include <string_view>

// The bytes in base64 with the standard alphabet and padding (RFC 4648, section 4): what every base64
// decoder reads, Python's base64.b64decode, jq's @base64d and base64 -d among them.
std::string Base64(std::string_view bytes);
