#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/ExclusionRules.h"
#include "store/ProfileFile.h"

// How many entries of items' originals rules leave out, met as a backup's walk meets them: a folder left
// out counts once and is never walked into, nor is an item's copy lying inside its original. An item's
// original itself is never left out; what cannot be read counts nothing. stopped() ends the count early,
// with nullopt.
std::optional<std::uint64_t> CountLeftOut(const CExclusionRules& rules, const std::vector<CProfileItem>& items,
                                          const std::function<bool()>& stopped);
