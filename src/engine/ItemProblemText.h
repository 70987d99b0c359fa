#pragma once

#include <string>
#include <vector>

#include "engine/RunOutcome.h"

// Why an item was not copied, one line a problem, as the failures file keeps it ("Cannot find
// /home/ann/Photos."): a refusal is one sentence, a failed copy one line for each problem it kept and a
// last one counting the rest. Every host shows an item's problems in these words, so that what a run
// said and what its log keeps agree. A run that did not start has none.
std::vector<std::string> ItemProblemLines(const CRunReport& report);
