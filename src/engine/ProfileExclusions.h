#pragma once

#include "engine/ExclusionRules.h"

class CZephyrcaskDoc;

// Reads the exclusion rules of the profile in slot into *rules (a line that is no rule is passed over).
// A rules file that cannot be read is reported, and gives false: a run without its rules would copy, or
// remove, what the person left out.
bool LoadProfileExclusions(CZephyrcaskDoc& doc, int slot, CExclusionRules* rules);
