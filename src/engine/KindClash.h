#pragma once

#include <string>

#include "platform/FileSystem.h"

// The entry at an item's to path is of another kind than its source (a folder against a file or a link,
// or the other way round): copying would replace it, and with it everything it holds.
struct CKindClash
{
    std::string strSource;
    ERootKind sourceKind;
    std::string strDestination;
    ERootKind destinationKind;
};

// "DESTINATION is a folder, but SOURCE is a file." and the question whether to replace it.
std::string KindClashQuestion(const CKindClash& clash);
