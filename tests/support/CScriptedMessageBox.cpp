/*
 * Implements the message box service for tests: every box is recorded, then answered from the
 * queue of scripted answers in order. Show forwards to ShowWithDetails with empty details.
 */
#include "support/CScriptedMessageBox.h"

#include <gtest/gtest.h>
#include <ostream>

int CScriptedMessageBox::Show(const std::string& caption, const std::string& text, unsigned type)
{
    return ShowWithDetails(caption, text, std::string(), type);
}

int CScriptedMessageBox::ShowWithDetails(const std::string& caption, const std::string& text,
                                         const std::string& details, unsigned type)
{
    // Recorded before answering, so even an unexpected question appears in Shown().
    m_shown.push_back({caption, text, type, details});
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // With the queue empty, only a Yes/No box fails the test, and that failure is non-fatal; IDOK
    // is still returned.
    if ((type & MB_TYPEMASK) == MB_YESNO)
        ADD_FAILURE() << "unexpected question: " << caption << ": " << text;
    return IDOK;
}

// The type is printed in hex; the details are left out.
void PrintTo(const CScriptedMessageBox::CShown& shown, std::ostream* out)
{
    *out << "{\"" << shown.strCaption << "\", \"" << shown.strText << "\", 0x" << std::hex << shown.nType << std::dec
         << "}";
}
