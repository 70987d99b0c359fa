/*
 * Turns a run's reports and questions into the texts of message boxes. ReportBox gives fixed boxes
 * for an empty profile or no open profile, and otherwise an item box whose caption depends on the
 * run's reason. QuestionBox maps each question to a Yes/No box with the question icon.
 * RestoreWarningText adds a line on the Trash to the restore warning, and QuestionBox uses it for
 * that warning.
 */
#include "pages/RunWindowText.h"

#include <utility>

#include "engine/ItemProblemText.h"
#include "platform/CMessageBoxService.h"

namespace {

const char* const kEmptyProfileText = "This is currently an empty profile. Click on the\t\t\t\t  \n"
                                      "DEFINE tab to select files or folders to add to\t\t\t\t  \n"
                                      "this profile definition.";
const char* const kNoBackupProfileText = "A Backup profile has not been selected.\t\t\t\t  \n"
                                         "Click on the Profiles tab and select an\t\t\t\t  \n"
                                         "existing profile or create a new profile.";
const char* const kNoRestoreProfileText = "A profile has not been selected.\t\t\t\t  \n"
                                          "Click on the Profiles tab and select an\t\t\t\t  \n"
                                          "existing profile or create a new profile.";
const char* const kRestoreWarningText = "Restoring a profile will OVERWRITE any files that\t\t\t\t\t\t  \n"
                                        "currently exist in the original locations with the\t\t\t\t\t\t  \n"
                                        "backed-up copies that were saved previously. Any new\t\t\t\t\t\t  \n"
                                        "data saved to these original file locations since the\t\t\t\t\t\t  \n"
                                        "profile backup date will be lost forever! Please check\t\t\t\t\t\t  \n"
                                        "the Backup/Restore Log for the profile name currently\t\t\t\t\t\t  \n"
                                        "selected to verify its last backup date.\t\t\t\t\t\t  \n"
                                        "\n"
                                        "Are you sure you want to restore this profile ?";

// Several reasons share a caption; the reasons the switch breaks on, and any value it does not
// list, end at "Copy refused".
const char* ItemCaption(ERunReason reason)
{
    switch (reason) {
    case ERunReason::SourceNotFound:
        return "File not found";
    case ERunReason::DriveElsewhere:
    case ERunReason::FolderNotThere:
        return "Drive not there";
    case ERunReason::MachineUnreachable:
        return "Machine not reached";
    case ERunReason::CopyFailed:
    case ERunReason::Cancelled:
    case ERunReason::CancelledBefore:
        return "Copy failed";
    case ERunReason::EmptyProfile:
    case ERunReason::NoProfileOpen:
    case ERunReason::SharedCopy:
    case ERunReason::Overlap:
    case ERunReason::Declined:
        break;
    }
    return "Copy refused";
}

// An item not copied: its source, then why, the problems listed in the details when there are more.
CRunBox ItemBox(const CRunReport& report)
{
    const std::vector<std::string> problems = ItemProblemLines(report);
    CRunBox box{
        ItemCaption(report.reason), "Cannot copy " + report.strSource + " ! File not saved.\n", {}, MB_ICONEXCLAMATION};
    // A missing source replaces the whole text with "Cannot find ..." and leaves the details
    // empty, whatever ItemProblemLines gave.
    if (report.reason == ERunReason::SourceNotFound) {
        box.strText = "Cannot find " + report.strSource + " ! File not saved.";
    } else if (problems.size() == 1) {
        box.strText += problems.front();
    } else {
        box.strText += std::to_string(report.nErrorCount) + " problems were found in this item:";
        for (const std::string& problem : problems)
            box.strDetails += problem + "\n";
    }
    return box;
}

// Names the roles as the person knows them: a backup would empty the copy, a restore the original.
std::string EmptySourceQuestion(const CRunQuestion& question)
{
    // For a backup, strSource is the folder and strDestination its copy; for a restore, strSource
    // is the copy and strDestination the original.
    if (question.kind == ERunKind::Backup)
        return "The folder " + question.strSource + " is empty, but its copy " + question.strDestination +
               " is not.\nIf the folder is on a drive that is not mounted, emptying the copy loses it."
               "\n\nEmpty the copy ?";
    return "The copy " + question.strSource + " is empty, but its original " + question.strDestination +
           " is not.\nIf the copy is on a drive that is not mounted, emptying the original loses it."
           "\n\nEmpty the original ?";
}

std::string KindClashQuestion(const CKindClash& clash)
{
    const std::string destinationKind = KindName(clash.destinationKind);
    const std::string sourceKind = KindName(clash.sourceKind);
    // The destination's kind is named first, and the question offers to replace it with the
    // source's kind.
    return clash.strDestination + " is a " + destinationKind + ", but " + clash.strSource + " is a " + sourceKind +
           ".\n\nReplace the " + destinationKind + " with the " + sourceKind + " ?";
}

} // namespace

CRunBox ReportBox(const CRunReport& report)
{
    switch (report.reason) {
    case ERunReason::EmptyProfile:
        // Only these two reasons get fixed boxes; every other reason gets an item box naming
        // report.strSource.
        return {"INFO BOX", kEmptyProfileText, {}, MB_ICONINFORMATION};
    case ERunReason::NoProfileOpen:
        // Which text is shown depends only on the run's kind: a backup gets kNoBackupProfileText,
        // and any other kind gets kNoRestoreProfileText.
        return {"No profile selected",
                report.kind == ERunKind::Backup ? kNoBackupProfileText : kNoRestoreProfileText,
                {},
                MB_ICONINFORMATION};
    default:
        return ItemBox(report);
    }
}

CRunBox QuestionBox(const CRunQuestion& question)
{
    // Every question box has Yes/No buttons, the question icon and empty details.
    const auto box = [](const char* caption, std::string text) {
        return CRunBox{caption, std::move(text), {}, MB_YESNO | MB_ICONQUESTION};
    };
    switch (question.question) {
    case EQuestion::RestoreWarning:
        return box("****** WARNING ******", RestoreWarningText(question.bToTrash));
    case EQuestion::EmptyFolder:
        return box("Empty folder", EmptySourceQuestion(question));
    case EQuestion::ReplaceKind:
        return box("Copy", KindClashQuestion(question.clash));
    case EQuestion::DeleteForGood:
        return box("No Trash", "The drive of " + question.strDestination +
                                   " has no Trash, so what this run replaces or removes there could not be put back."
                                   "\n\nDelete it for good ?");
    case EQuestion::TrustHostKey:
        // The host key question shows strHostKey as its whole text.
        return box("Unknown host key", question.strHostKey);
    case EQuestion::CreateFolder:
        // CreateFolder, and any question the switch does not return for, falls to the folder
        // question below.
        break;
    }
    return box("Folder not there", "The folder " + question.strFolder +
                                       " is not there.\nIf it is on a drive that is not plugged in, the copy would "
                                       "fill the wrong disk.\n\nCreate the folder ?");
}

std::string RestoreWarningText(bool toTrash)
{
    // rfind finds the blank line before the closing question, and the added text starts with "\n"
    // and ends with none. With toTrash false, for example, the result reads "...its last backup
    // date.<tabs>  \nWhat it replaces or removes is deleted for good.\n\nAre you sure ...".
    std::string text = kRestoreWarningText;
    // Lines as long as the warning's own, which a fixed box shows one for one.
    text.insert(text.rfind("\n\n"), toTrash ? "\nWhat it replaces or removes goes to the Trash, from\n"
                                              "where it can be put back; on a drive without one,\n"
                                              "you are asked first."
                                            : "\nWhat it replaces or removes is deleted for good.");
    return text;
}
