/*
 * Writes what would be a message box as prefixed lines on a stream and answers every question
 * itself.
 */
#include "cli/CCliMessages.h"

#include <ostream>

#include "cli/CliText.h"

int CCliMessages::Show(const std::string& caption, const std::string& text, unsigned type)
{
    return ShowWithDetails(caption, text, std::string(), type);
}

int CCliMessages::ShowWithDetails(const std::string&, const std::string& text, const std::string& details,
                                  unsigned type)
{
    m_stream << "zephyrcask-cli: " << CliText(text) << '\n';
    std::size_t start = 0;
    // Details are split at each newline. "a\nb" gives "  a" and "  b"; a trailing newline adds no
    // empty line, because the loop stops at the end.
    while (start < details.size()) {
        std::size_t end = details.find('\n', start);
        if (end == std::string::npos)
            end = details.size();
        m_stream << "  " << details.substr(start, end - start) << '\n';
        start = end + 1;
    }
    m_stream << std::flush;
    // Only a Yes/No box gets IDNO; every other box type gets IDOK.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}
