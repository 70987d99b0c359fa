/*
 * Turns a CFileOperationError into one sentence for a person. Each named problem gets its own
 * wording, built from the path and, where the problem has one, the detail text. A plain system
 * error is worded from its errno by the data-file error type, except a cancel, which has a
 * sentence of its own.
 */
#include "engine/FileOperationError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/CDataFileError.h"

namespace {

// A control character is named by its code: printed as it is, it would vanish or break the line.
std::string QuotedCharacter(const std::string& character)
{
    // An empty detail is taken as code 0 and named as a control character. Only the first byte is
    // looked at, so a character of several bytes, whose first byte is 0x20 or more, is quoted
    // whole.
    const auto c = static_cast<unsigned char>(character.empty() ? 0 : character[0]);
    if (c >= 0x20)
        return "\"" + character + "\"";
    char code[40];
    // A tab, code 9, becomes "the control character 9".
    std::snprintf(code, sizeof code, "the control character %u", c);
    return code;
}

} // namespace

std::string DescribeFileOperationError(const CFileOperationError& error)
{
    switch (error.problem) {
    case EOperationProblem::ReachesTheCopy:
        return error.strPath + " is the copy itself; it was left out.";
    case EOperationProblem::LeadsBackIntoItself:
        return error.strPath + " leads back into a folder above it; it was left out.";
    case EOperationProblem::ChangedWhileCopied:
        return error.strPath + " changed while it was copied; its old copy was kept.";
    case EOperationProblem::NotAFile:
        return error.strPath + " is no longer a file; it was not read.";
    case EOperationProblem::NotSetAside:
        // EXDEV is told as the drive having no Trash, not with the system's text for it.
        return error.strPath + " could not be moved to the Trash (" +
               (error.nError == EXDEV ? std::string("its drive has no Trash") : std::strerror(error.nError)) +
               "); it was kept as it was.";
    case EOperationProblem::NameCaseTwin:
        return error.strPath + " was not copied: its name differs from " + error.strDetail +
               " only in case, which the drive of its copy does not tell apart.";
    case EOperationProblem::NameWindowsCharacter:
        return error.strPath + " was not copied: its name holds " + QuotedCharacter(error.strDetail) +
               ", which the drive of its copy cannot hold in a name.";
    case EOperationProblem::NameTrailingDotOrSpace:
        return error.strPath + " was not copied: its name ends in a dot or a space, which the drive of its copy drops.";
    case EOperationProblem::NameReserved:
        return error.strPath + " was not copied: its name is one Windows keeps for a device, which the drive of its "
                               "copy refuses.";
    case EOperationProblem::NameTooLong:
        return error.strPath + " was not copied: its name is longer than the drive of its copy can hold.";
    case EOperationProblem::TooLargeForDrive:
        return error.strPath + " was not copied: it is larger than " + error.strDetail + " can hold.";
    case EOperationProblem::KindNotHeld:
        return error.strPath + " was not copied: the drive of its copy cannot hold " + error.strDetail + ".";
    // SystemError, like any value outside the enum, goes on to the errno wording below.
    case EOperationProblem::SystemError:
        break;
    }
    // This is checked after the named problems, so one of those carrying ECANCELED keeps its own
    // sentence.
    if (error.nError == ECANCELED)
        return "The copy was cancelled.";
    // Any other errno, 0 included, is worded with the path by the data-file error's what(); the
    // string is built before that temporary ends.
    return CFileError::FromErrno(error.nError, error.strPath).what();
}
