/*
 * Brings back chosen entries as they were at a backup, either as new entries in a folder or over
 * their originals. Both ways rebuild the chosen entries one by one through RebuildEach, behind the
 * progress window, and stop at the first failure. A failure is told through TellFailure, and then
 * no restore follows. Restoring to a folder first lets RefusalToMakeIn turn away clashing names,
 * and on failure removes each chosen name from the folder. Restoring over originals instead turns
 * the rebuilt entries into rows from each rebuilt entry to its original and hands them to a
 * CItemRun restore on the page.
 */
#include "pages/EarlierVersionRestore.h"

#include <sys/stat.h>

#include "controls/CCopyProgressDialog.h"
#include "engine/AsOfRebuild.h"
#include "engine/CItemRun.h"
#include "engine/CRebuiltEntries.h"
#include "engine/FileOperationError.h"
#include "engine/ProfileExclusions.h"
#include "engine/RemoveTree.h"
#include "pages/CRunPage.h"
#include "platform/CFd.h"
#include "platform/CMessageBoxService.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "store/CZephyrcaskDoc.h"

namespace {

// The original of a chosen entry: its item's original, or the entry's place below it.
std::string OriginalOf(const CEarlierVersionChoice& choice, const CChosenEntry& entry)
{
    // entry.nItem indexes choice.rows, so it must name an existing row; an empty strBelow means
    // the entry is the item itself, otherwise it is joined below it, e.g. "/home/a/docs" and
    // "x/y.txt" give "/home/a/docs/x/y.txt".
    const std::string& original = choice.rows[entry.nItem].strTo;
    return entry.strBelow.empty() ? original : JoinPath(original, entry.strBelow);
}

// Rebuilds each chosen entry, behind the progress window, through rebuild(entry, monitor); stops at the
// first failure.
template <class Rebuild> CMirrorResult RebuildEach(QWidget* owner, const CEarlierVersionChoice& choice, Rebuild rebuild)
{
    // The loop tests result.bSucceeded before each entry, so once Add records a failure no later
    // entry is rebuilt.
    CMirrorResult result;
    // The lambda fills result through its reference capture and hands the window's monitor to each
    // rebuild.
    RunWithProgressWindow(owner, [&](CCopyMonitor& monitor) {
        for (std::size_t n = 0; n < choice.chosen.size() && result.bSucceeded; ++n)
            result.Add(rebuild(choice.chosen[n], monitor));
    });
    return result;
}

void TellFailure(CMessageBoxService& messageBoxes, const CMirrorResult& result)
{
    // Only the first error is described; every failure told here ends with "Nothing was restored."
    messageBoxes.Show(kEarlierVersionCaption,
                      DescribeFileOperationError(result.FirstError()) + "\nNothing was restored.", MB_OK | MB_ICONSTOP);
}

} // namespace

bool RestoreChosenToFolder(QWidget* owner, CMessageBoxService& messageBoxes, const CEarlierVersionChoice& choice,
                           const std::string& folder)
{
    // The copy path of every row goes to RefusalToMakeIn with the chosen entries and the folder; a
    // non-empty answer is its reason to refuse, shown before anything is made.
    std::vector<std::string> copies;
    for (const CProfileItem& row : choice.rows)
        copies.push_back(row.strFrom);
    if (const std::string refusal = RefusalToMakeIn(choice.chosen, folder, copies); !refusal.empty()) {
        messageBoxes.Show(kEarlierVersionCaption, refusal + "\nNothing was restored.", MB_OK | MB_ICONSTOP);
        return false;
    }
    // Each entry is rebuilt from its item's copy at the backup's stamp, from its place below the
    // item, into folder under its own name.
    const CMirrorResult result = RebuildEach(owner, choice, [&](const CChosenEntry& entry, CCopyMonitor& monitor) {
        return RebuildAsOf(choice.rows[entry.nItem].strFrom, choice.strStamp, entry.strBelow,
                           JoinPath(folder, entry.strName), monitor);
    });
    if (result.bSucceeded) {
        // One path per line, e.g. folder "/tmp/out" with entries "a" and "b" gives
        // "\n/tmp/out/a\n/tmp/out/b".
        std::string made;
        for (const CChosenEntry& entry : choice.chosen)
            made += "\n" + JoinPath(folder, entry.strName);
        messageBoxes.Show(kEarlierVersionCaption, "Restored as it was then:" + made, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    // Half an entry in the folder would be taken for the whole of it.
    if (const CFd into(OpenFolder(folder)); into.IsOpen()) {
        // Every chosen name is removed, also those of entries never reached; names already in the
        // folder were refused above, so only names this call could have made are removed. If the
        // folder cannot be opened, nothing is removed.
        for (const CChosenEntry& entry : choice.chosen)
            RemoveTreeAt(SystemCalls(), into.Get(), entry.strName);
    }
    TellFailure(messageBoxes, result);
    return false;
}

void RestoreChosenOverOriginals(CRunPage& restorePage, CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes,
                                const CEarlierVersionChoice& choice)
{
    CExclusionRules rules;
    // Without the profile's exclusion rules the restore returns before anything is rebuilt.
    if (!LoadProfileExclusions(doc, doc.m_nOpenedProfile, &rules))
        return;
    CRebuiltEntries rebuilt;
    std::vector<CProfileItem> rows;
    std::vector<std::string> below;
    const CMirrorResult result =
        RebuildEach(&restorePage, choice, [&](const CChosenEntry& entry, CCopyMonitor& monitor) {
            // from receives where the entry was rebuilt; lstat does not follow a symlink, so a
            // link, or a path that cannot be read, counts as a file.
            std::string from;
            CMirrorResult made =
                rebuilt.Rebuild(choice.rows[entry.nItem].strFrom, choice.strStamp, entry.strBelow, monitor, &from);
            struct stat st = {};
            const bool folder = ::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            // Each row runs from the rebuilt entry to the entry's original, and below keeps the
            // entry's strBelow at the same index as its row.
            rows.push_back({from, OriginalOf(choice, entry), folder ? EItemKind::Folder : EItemKind::File});
            below.push_back(entry.strBelow);
            return made;
        });
    if (!result.bSucceeded) {
        TellFailure(messageBoxes, result);
        return;
    }
    // The page hosts the run, so its warning and status apply; rules is passed by address and
    // lives as long as run, both being locals here.
    CItemRun run(restorePage, doc, rows);
    run.SetUseTrash(true);
    run.SetAskAboutMachines(true);
    run.SetExclusions(&rules);
    run.SetRowsBelowItems(std::move(below));
    run.RunRestore();
}
