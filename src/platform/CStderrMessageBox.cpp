/*
 * Writes each box as one flushed line and answers without waiting: OK for any box, and the
 * configured answer for Yes/No.
 */
#include "platform/CStderrMessageBox.h"

#include <ostream>

CStderrMessageBox::CStderrMessageBox(std::ostream& stream, int unanswered) : m_stream(stream), m_nUnanswered(unanswered)
{
}

int CStderrMessageBox::Show(const std::string& caption, const std::string& text, unsigned type)
{
    m_stream << caption << ": " << text << '\n' << std::flush;
    return (type & MB_TYPEMASK) == MB_YESNO ? m_nUnanswered : IDOK;
}
