/*
 * Runs verify: it finds the profile, stops if another instance holds the database folder, loads
 * the saved items and the exclusion rules, then compares each item's original tree with its copy.
 * Differences print to out as they are found, with the progress line cleared first. A side that
 * cannot be reached, or trees that overlap, are reported on err and counted as refused. A
 * one-sentence summary follows, then the version check if asked for. The exit code is kExitOk only
 * when nothing differed, nothing was refused and no version problem was found.
 */
#include "cli/VerifyCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <vector>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/SavedItems.h"
#include "cli/TerminalProgress.h"
#include "engine/PlanText.h"
#include "engine/ProfileExclusions.h"
#include "engine/RunSides.h"
#include "engine/TreeCompare.h"
#include "engine/VersionsCheck.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"

namespace {

// Why a copy was not compared: a link or a bind mount makes it the original, or one lies in the other.
std::string Refusal(EOverlap overlap, const std::string& original, const std::string& copy)
{
    // Same and DestinationInsideSource each return their own sentence; SourceInsideDestination
    // falls through to the shared return below, and so would None, although Run calls this only on
    // an overlap.
    switch (overlap) {
    case EOverlap::Same:
        return "the copy " + copy + " is the original " + original + " itself";
    case EOverlap::DestinationInsideSource:
        return "the copy " + copy + " lies inside the original " + original;
    case EOverlap::SourceInsideDestination:
    case EOverlap::None:
        break;
    }
    return "the original " + original + " lies inside the copy " + copy;
}

// "The copy is whole." or what is not: "2 differences.", "1 copy not compared.", or both.
std::string Summary(std::uint64_t differences, std::size_t refused)
{
    // Example: 2 differences and 1 refused copy give "2 differences; 1 copy not compared."
    if (differences == 0 && refused == 0)
        return "The copy is whole.";
    std::string text;
    if (differences != 0)
        text = std::to_string(differences) + (differences == 1 ? " difference" : " differences");
    if (refused != 0)
        text += (text.empty() ? "" : "; ") + std::to_string(refused) + (refused == 1 ? " copy" : " copies") +
                " not compared";
    return text + ".";
}

// "missing  /path  (detail)": one difference, as verify lists them.
void PrintDifference(const CDifference& difference, std::ostream& out)
{
    out << difference.strWhat << "  " << difference.strPath;
    if (!difference.strDetail.empty())
        out << "  (" << difference.strDetail << ")";
    out << '\n';
}

// Lists what is wrong with the versions kept beside each item's copy; returns how many problems there are.
std::size_t CheckItemsVersions(const std::vector<CProfileItem>& items, std::ostream& out, std::ostream& err)
{
    std::size_t problems = 0;
    CRunSides sides;
    for (const CProfileItem& item : items) {
        // A copy on another machine keeps its versions there.
        std::string unreachable;
        // When the copy's location cannot be reached, SideOf puts the reason in unreachable; the
        // item counts as one problem and the remaining items are still checked.
        const std::optional<CRunSide> copy = sides.SideOf(item.strTo, &unreachable);
        if (!copy) {
            err << "zephyrcask-cli: " << unreachable << "; the versions of " << item.strTo << " were not checked\n";
            ++problems;
            continue;
        }
        // A fresh progress object for each item; its destructor clears the line before the next
        // item's output.
        CTerminalProgress progress(err);
        std::vector<CDifference> found = CheckVersions(
            copy->strPath,
            [&](const std::string& path, std::uint64_t read) { progress.ShowBytes(read, copy->Shown(path)); },
            *copy->pCalls);
        for (CDifference& problem : found) {
            // CheckVersions reports paths as it saw them; Shown turns each one into the form
            // printed for that side.
            problem.strPath = copy->Shown(problem.strPath);
            PrintDifference(problem, out);
        }
        // Each listed difference counts as one problem.
        problems += found.size();
    }
    return problems;
}

} // namespace

CVerifyCommand::CVerifyCommand()
    : CCommand("verify", "Compare every copy of a profile with its original, byte for byte")
{
}

void CVerifyCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_flag("--versions", m_bVersions,
                     "Also check that every earlier version kept is readable and whole, and named by a record");
}

int CVerifyCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    // A negative slot means no profile by that name; kExitNoSuchProfile is returned at once.
    const int slot = FindProfileByName(doc, m_strProfile, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    // A run changing the copies meanwhile would show as differences that are none.
    const CInstanceLock lock(doc.m_strDatabaseFolder);
    if (lock.IsInUse()) {
        err << "zephyrcask-cli: " << doc.m_strDatabaseFolder
            << " is in use by another Zephyrcask; nothing was checked\n";
        return kExitInUse;
    }
    std::vector<CProfileItem> items;
    // Any failure code from loading the items is passed back unchanged.
    if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
        return code;
    CExclusionRules rules;
    if (!LoadProfileExclusions(doc, slot, &rules))
        return kExitDataFileError;

    std::uint64_t leftOut = 0;
    std::uint64_t differences = 0;
    std::size_t refused = 0;
    std::uint64_t bytesBefore = 0;
    CRunSides sides;
    for (const CProfileItem& item : items) {
        std::string problem;
        const std::optional<CRunSide> original = sides.SideOf(item.strFrom, &problem);
        // The copy is looked up only when the original resolved, so problem holds the reason from
        // whichever side failed first.
        const std::optional<CRunSide> copy = original ? sides.SideOf(item.strTo, &problem) : std::nullopt;
        if (!copy) {
            err << "zephyrcask-cli: " << problem << "; " << item.strTo << " was not compared\n";
            ++refused;
            continue;
        }
        CTerminalProgress progress(err);
        std::uint64_t bytes = 0;
        const CTreeComparison found = CompareTrees(
            original->strPath, copy->strPath,
            [&](const std::string& path, std::uint64_t read) {
                // read is the running count within this item, and bytesBefore adds the totals of
                // earlier items, so the line counts up across the whole profile. Example: 40 MiB
                // from the first item plus 3 MiB into the second shows 43 MiB.
                bytes = read;
                progress.ShowBytes(bytesBefore + read, path);
            },
            [&](const CDifference& difference) {
                // Erases the progress line so that the difference starts on a row of its own.
                progress.Clear();
                PrintDifference(difference, out);
            },
            *original->pCalls, *copy->pCalls, &rules);
        leftOut += found.nLeftOut;
        bytesBefore += bytes;
        // An overlapping pair counts as refused; its nDifferences is still added below.
        if (found.overlap != EOverlap::None) {
            err << "zephyrcask-cli: " << Refusal(found.overlap, item.strFrom, item.strTo) << "; it was not compared\n";
            ++refused;
        }
        differences += found.nDifferences;
    }
    // What was left out is said apart from the verdict, which stays one sentence.
    if (leftOut != 0)
        out << "The exclusions left out " << CountText(leftOut, "entry", "entries") << ".\n";
    out << Summary(differences, refused) << '\n';
    // The version check covers every item, including those refused above.
    const std::size_t versionProblems = m_bVersions ? CheckItemsVersions(items, out, err) : 0;
    if (m_bVersions)
        out << (versionProblems == 0 ? std::string("The versions are whole.")
                                     : CountText(versionProblems, "problem", "problems") + " in the versions.")
            << '\n';
    // Any difference, refusal or version problem turns the result into kExitIncomplete.
    return differences == 0 && refused == 0 && versionProblems == 0 ? kExitOk : kExitIncomplete;
}
