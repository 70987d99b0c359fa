#pragma once

#include <iosfwd>

#include "platform/CMessageBoxService.h"

// Message boxes for the command-line tool: each is a "caption: text" line on the error stream.
// Nobody is there to answer a question, so Yes/No gets the answer given at construction.
class CStderrMessageBox final : public CMessageBoxService
{
public:
    explicit CStderrMessageBox(std::ostream& stream, int yesNoAnswer = IDNO);

    int Show(const std::string& caption, const std::string& text, unsigned type) override;

    // True once a box with the exclamation or the stop icon was shown.
    bool HasReportedProblem() const { return m_bReportedProblem; }

private:
    std::ostream& m_stream;
    int m_nYesNoAnswer;
    bool m_bReportedProblem = false;
};
