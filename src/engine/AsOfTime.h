#pragma once

#include <ctime>
#include <optional>
#include <string>

// A moment as a person names it for "as it was then", now being now: "2026-12-13 03:00:00" (local time),
// "2026-12-13" (the end of that day), "yesterday" (the end of it), "today", "now", "3 days ago",
// "2 hours ago", or a stamp of the versions folder ("2026-12-13T03.00.00Z"). Nothing for any other text.
std::optional<std::time_t> ParseAsOfTime(const std::string& text, std::time_t now);
// A moment as ParseAsOfTime reads it back: "2026-12-13 03:00:00", local time.
std::string LocalTimeText(std::time_t when);
