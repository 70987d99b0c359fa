/*
 * Walks the bytes one sequence at a time and rejects them at the first place where
 * Utf8SequenceLength returns 0; empty input counts as UTF-8.
 */
#include "cli/Utf8.h"

#include <cstddef>

#include "platform/Utf8Text.h"

bool IsUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}
