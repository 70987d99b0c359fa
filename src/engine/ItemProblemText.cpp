/*
 * Turns one item's run report into the lines shown about it. Most reasons give one sentence chosen
 * by why the item was not copied. A failed copy gives a line for each listed error and a count of
 * the rest. EmptyProfile and NoProfileOpen give no lines.
 */
#include "engine/ItemProblemText.h"

namespace {

const char* OverlapReason(EOverlap overlap)
{
    switch (overlap) {
    case EOverlap::Same:
        return "Its copy would be the original itself.";
    case EOverlap::DestinationInsideSource:
        return "Its copy would lie inside the original.";
    case EOverlap::SourceInsideDestination:
    case EOverlap::None:
        break;
    }
    // None falls through to the SourceInsideDestination sentence, as would any value outside the
    // enum.
    return "The original lies inside the place of its copy.";
}

std::string DriveNotThereText(const std::string& folder)
{
    return "The drive holding " + folder + " is not there.";
}

// Each problem on a line of its own: one named and the rest only counted hides the real causes.
std::vector<std::string> CopyProblemLines(const CRunReport& report)
{
    std::vector<std::string> lines;
    for (const CFileOperationError& error : report.errors)
        lines.push_back(DescribeFileOperationError(error));
    // Errors counted beyond those listed get one line: with 12 counted and 10 listed, it reads "2
    // more problems were found in this item."
    if (const auto unlisted = static_cast<std::size_t>(report.nErrorCount) - report.errors.size(); unlisted > 0)
        lines.push_back(std::to_string(unlisted) + " more problems were found in this item.");
    return lines;
}

} // namespace

std::vector<std::string> ItemProblemLines(const CRunReport& report)
{
    switch (report.reason) {
    case ERunReason::EmptyProfile:
    case ERunReason::NoProfileOpen:
        break;
    case ERunReason::SourceNotFound:
        return {"Cannot find " + report.strSource + "."};
    case ERunReason::SharedCopy:
        return {"The earlier item " + report.strEarlierItem + " already copies to " + report.strEarlierCopy +
                "; one copy would overwrite the other."};
    case ERunReason::Overlap:
        return {OverlapReason(report.overlap)};
    case ERunReason::DriveElsewhere:
        // Starts with the FolderNotThere sentence and adds what to do about it.
        return {DriveNotThereText(report.strFolder) +
                " It now lies on another drive than the one its copy was made on: plug that drive in, or mount it "
                "there."};
    case ERunReason::FolderNotThere:
        return {DriveNotThereText(report.strFolder)};
    case ERunReason::Declined:
        return {"It was not copied: the question about it was answered No."};
    case ERunReason::CopyFailed:
        return CopyProblemLines(report);
    case ERunReason::Cancelled:
        return {"The copy was cancelled; each entry of its copy is whole, the old version or the new."};
    case ERunReason::CancelledBefore:
        return {"It was not copied: the run was cancelled before it."};
    case ERunReason::MachineUnreachable:
        return {report.strProblem};
    }
    // Reached by the two profile-wide reasons and by any value outside the enum.
    return {};
}
