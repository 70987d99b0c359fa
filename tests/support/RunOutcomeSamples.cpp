/*
 * Builds the named sample reports and questions that a table test of how a host words them walks
 * through. Small helpers in the anonymous namespace fill in the fields that several samples share.
 * Each sample function then sets the few fields its own cases add and returns everything as one
 * braced list, so the order of that list is the order the cases run in.
 */
#include "support/RunOutcomeSamples.h"

#include <cerrno>

namespace {

// Sets only reason, kind and source; every other field keeps the value CRunReport is constructed
// with.
CRunReport Report(ERunReason reason, ERunKind kind, const std::string& source)
{
    CRunReport report;
    report.reason = reason;
    report.kind = kind;
    report.strSource = source;
    return report;
}

// Every overlap sample is a backup from "/data", so the three differ only in the overlap kind.
CRunReport Overlap(EOverlap overlap)
{
    CRunReport report = Report(ERunReason::Overlap, ERunKind::Backup, "/data");
    report.overlap = overlap;
    return report;
}

// The error number, the path it happened on and the kind of problem, as one entry of a report's
// errors.
CFileOperationError Error(int error, const std::string& path, EOperationProblem problem)
{
    CFileOperationError operationError;
    operationError.nError = error;
    operationError.strPath = path;
    operationError.problem = problem;
    return operationError;
}

CRunQuestion Question(EQuestion asked, ERunKind kind)
{
    CRunQuestion question;
    question.question = asked;
    question.kind = kind;
    return question;
}

// The emptying question with both ends named, so a host can word it for either direction of the
// run.
CRunQuestion EmptyFolder(ERunKind kind, const std::string& source, const std::string& destination)
{
    CRunQuestion question = Question(EQuestion::EmptyFolder, kind);
    question.strSource = source;
    question.strDestination = destination;
    return question;
}

// A backup's ReplaceKind question with fixed paths, so the clash samples differ only in the two
// kinds.
CRunQuestion KindClash(ERootKind sourceKind, ERootKind inTheWay)
{
    CRunQuestion question = Question(EQuestion::ReplaceKind, ERunKind::Backup);
    // Filled in member order: the source's path and kind first, then the destination path and the
    // kind of what stands in the way there.
    question.clash = {"/home/ann/item", sourceKind, "/save/item", inTheWay};
    return question;
}

} // namespace

std::vector<CSampleReport> SampleReports()
{
    CRunReport shared = Report(ERunReason::SharedCopy, ERunKind::Backup, "/home/ann/two/report");
    shared.strEarlierItem = "/home/ann/one/report";
    shared.strEarlierCopy = "/save/report";
    CRunReport elsewhere = Report(ERunReason::DriveElsewhere, ERunKind::Backup, "/home/ann/note");
    elsewhere.strFolder = "/media/stick";
    CRunReport denied = Report(ERunReason::CopyFailed, ERunKind::Backup, "/home/ann/a");
    denied.errors = {Error(EACCES, "/locked/a", EOperationProblem::SystemError)};
    // nErrorCount counts every problem while errors holds the ones kept, so here the two agree at
    // 1.
    denied.nErrorCount = 1;
    // Two problems kept of three.
    CRunReport many = Report(ERunReason::CopyFailed, ERunKind::Restore, "/save/Docs");
    many.errors = {Error(EACCES, "/home/ann/Docs/a", EOperationProblem::SystemError),
                   Error(0, "/save/Docs/b", EOperationProblem::ChangedWhileCopied)};
    // Three counted but two kept, so the third problem shows only in the count.
    many.nErrorCount = 3;
    // The first string of each pair names the test case.
    return {
        {"empty backup", Report(ERunReason::EmptyProfile, ERunKind::Backup, "")},
        {"empty restore", Report(ERunReason::EmptyProfile, ERunKind::Restore, "")},
        {"backup without a profile", Report(ERunReason::NoProfileOpen, ERunKind::Backup, "")},
        {"restore without a profile", Report(ERunReason::NoProfileOpen, ERunKind::Restore, "")},
        {"missing source", Report(ERunReason::SourceNotFound, ERunKind::Backup, "/home/ann/gone.txt")},
        {"shared copy", shared},
        {"copy inside the original", Overlap(EOverlap::DestinationInsideSource)},
        {"original inside the copy", Overlap(EOverlap::SourceInsideDestination)},
        {"copy is the original", Overlap(EOverlap::Same)},
        {"drive elsewhere", elsewhere},
        {"one problem", denied},
        {"three problems", many},
    };
}

std::vector<CSampleQuestion> SampleQuestions()
{
    // RestoreWarning appears twice: once left as Question makes it, for deleting for good, and
    // here with bToTrash set, for a restore into the Trash.
    CRunQuestion toTrash = Question(EQuestion::RestoreWarning, ERunKind::Restore);
    toTrash.bToTrash = true;
    CRunQuestion noTrash = Question(EQuestion::DeleteForGood, ERunKind::Restore);
    noTrash.strDestination = "/home/ann/Letters";
    CRunQuestion create = Question(EQuestion::CreateFolder, ERunKind::Backup);
    create.strFolder = "/media/stick/Backups";
    return {
        {"restore deleting for good", Question(EQuestion::RestoreWarning, ERunKind::Restore)},
        {"restore into the Trash", toTrash},
        {"backup emptying the copy", EmptyFolder(ERunKind::Backup, "/mnt/usb", "/save/usb")},
        {"restore emptying the original", EmptyFolder(ERunKind::Restore, "/mnt/usb/Letters", "/home/ann/Letters")},
        {"file over a folder", KindClash(ERootKind::File, ERootKind::Folder)},
        {"folder over a file", KindClash(ERootKind::Folder, ERootKind::File)},
        {"file over a broken link", KindClash(ERootKind::File, ERootKind::BrokenLink)},
        {"no Trash", noTrash},
        {"folder not there", create},
    };
}
