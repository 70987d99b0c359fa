#pragma once

#include <string>

#include "engine/RunOutcome.h"

// What a run tells or asks, worded for a message box of the window.
struct CRunBox
{
    std::string strCaption;
    std::string strText;
    std::string strDetails; // one problem a line, when the text only counts them
    unsigned nType = 0;     // the icon, and a question's buttons
};

CRunBox ReportBox(const CRunReport& report);
// A Yes/No question; the box's details, when it offers them, come from the question's plan.
CRunBox QuestionBox(const CRunQuestion& question);

// The warning before a restore, with a line added before its question on what becomes of what the
// restore replaces or removes: in the Trash, or gone for good when the run keeps nothing.
std::string RestoreWarningText(bool toTrash);
