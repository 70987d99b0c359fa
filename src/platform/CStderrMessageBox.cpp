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

int CStderrMessageBox::ShowWithDetails(const std::string& caption, const std::string& text, const std::string& details,
                                       unsigned type)
{
    const int answer = Show(caption, text, type);
    std::size_t start = 0;
    while (start < details.size()) {
        std::size_t end = details.find('\n', start);
        if (end == std::string::npos)
            end = details.size();
        m_stream << "  " << details.substr(start, end - start) << '\n';
        start = end + 1;
    }
    m_stream << std::flush;
    return answer;
}
