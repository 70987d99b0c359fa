#include "engine/KindClash.h"

namespace {

// "folder", "file" or "link".
const char* KindName(ERootKind kind)
{
    switch (kind) {
    case ERootKind::Folder:
        return "folder";
    case ERootKind::BrokenLink:
        return "link";
    case ERootKind::File:
    case ERootKind::Missing:
        break;
    }
    return "file";
}

} // namespace

std::string KindClashQuestion(const CKindClash& clash)
{
    const std::string destinationKind = KindName(clash.destinationKind);
    const std::string sourceKind = KindName(clash.sourceKind);
    return clash.strDestination + " is a " + destinationKind + ", but " + clash.strSource + " is a " + sourceKind +
           ".\n\nReplace the " + destinationKind + " with the " + sourceKind + " ?";
}
