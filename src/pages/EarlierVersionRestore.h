#pragma once

#include <string>
#include <vector>

#include "engine/ChosenEntries.h"
#include "store/ProfileFile.h"

class CMessageBoxService;
class CRunPage;
class CZephyrcaskDoc;
class QWidget;

// The caption of the dialog and of what it tells.
constexpr const char* kEarlierVersionCaption = "Restore an earlier version";

// What bringing back chosen entries as they were at a backup needs: the profile's restore rows (each
// copy in strFrom, its original in strTo), the backup's stamp and the entries chosen (outermost only).
struct CEarlierVersionChoice
{
    const std::vector<CProfileItem>& rows;
    std::string strStamp;
    std::vector<CChosenEntry> chosen;
};

// Makes each chosen entry in folder under its own name, behind the progress window. Refuses, before making
// anything, two entries of one name or a name there already; a failed or cancelled rebuild takes away what it
// made. Tells the person how it went. Returns whether everything was made.
bool RestoreChosenToFolder(QWidget* owner, CMessageBoxService& messageBoxes, const CEarlierVersionChoice& choice,
                           const std::string& folder);

// Restores each chosen entry over its original as the Log / Restore page restores a profile, with its
// warning, what it replaces going to the Trash: from the entry rebuilt among its copy's versions (the same
// drive), which goes again afterwards. A rebuild that fails restores nothing.
void RestoreChosenOverOriginals(CRunPage& restorePage, CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes,
                                const CEarlierVersionChoice& choice);
