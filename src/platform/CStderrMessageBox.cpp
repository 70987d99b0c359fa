#include "platform/CStderrMessageBox.h"

#include <ostream>

CStderrMessageBox::CStderrMessageBox(std::ostream& stream, int yesNoAnswer)
    : m_stream(stream), m_nYesNoAnswer(yesNoAnswer)
{
}

int CStderrMessageBox::Show(const std::string& caption, const std::string& text, unsigned type)
{
    const unsigned icon = type & MB_ICONMASK;
    if (icon == MB_ICONEXCLAMATION || icon == MB_ICONSTOP)
        m_bReportedProblem = true;
    m_stream << caption << ": " << text << '\n' << std::flush;
    return (type & MB_TYPEMASK) == MB_YESNO ? m_nYesNoAnswer : IDOK;
}
