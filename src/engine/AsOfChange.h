#pragma once

#include <string>

#include "engine/AsOfView.h"

// How an entry as it was at a backup stands to its original today.
enum class EAsOfChange
{
    Same, // the same kind, size and modification time (a folder: kind and time)
    ChangedSince,
    NotThereNow,
};

// Compares then with the entry at originalPath now, not following a link there.
EAsOfChange AsOfChangeOf(const CAsOfEntry& then, const std::string& originalPath);
