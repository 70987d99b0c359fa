#include "platform/CStderrMessageBox.h"

#include <ostream>

CStderrMessageBox::CStderrMessageBox(std::ostream& stream, int unanswered) : m_stream(stream), m_nUnanswered(unanswered)
{
}

int CStderrMessageBox::Show(const std::string& caption, const std::string& text, unsigned type)
{
    const unsigned icon = type & MB_ICONMASK;
    if (icon == MB_ICONEXCLAMATION || icon == MB_ICONSTOP)
        m_bReportedProblem = true;
    m_stream << caption << ": " << text << '\n' << std::flush;
    if ((type & MB_TYPEMASK) != MB_YESNO)
        return IDOK;
    const auto answer = m_answers.find(caption);
    return answer == m_answers.end() ? m_nUnanswered : answer->second;
}
