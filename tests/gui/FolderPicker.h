#pragma once

#include <string>

class CFolderDialog;

// Walks the picker to folder as a person does: double clicks on ".." up to where the way down starts,
// then on each folder on the way down (scrolled into view first, as with the wheel).
void GoTo(CFolderDialog& picker, const std::string& folder);

// Answers the folder picker when it appears: walks it to folder, then clicks Select (or Cancel for "").
void AnswerPicker(const std::string& folder);
