#pragma once

#include <string>
#include <vector>

#include "engine/Difference.h"
#include "engine/TreeCompare.h"
#include "platform/CSystemCalls.h"

// What a comparison of two trees found, every difference kept, in the order of a walk that goes through each
// folder's entries by name: the comparison itself hands them on in the order the file systems list them.
struct CFoundDifferences
{
    CTreeComparison comparison;
    std::vector<CDifference> differences;
};

CFoundDifferences FindDifferences(const std::string& original, const std::string& copy,
                                  CSystemCalls& originalCalls = SystemCalls(), CSystemCalls& copyCalls = SystemCalls(),
                                  const CExclusionRules* rules = nullptr);
