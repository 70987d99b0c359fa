#pragma once

#include <iosfwd>
#include <map>

#include "platform/CMessageBoxService.h"

// Message boxes for a run nobody watches: each is a "caption: text" line on the error stream. Nobody is
// there to answer a question: a Yes/No box gets the answer set for its caption, or else unanswered
// (No for the command-line tool, which must not go on without a person's word; Yes, the box's own
// default, for a session that changes nothing).
class CStderrMessageBox final : public CMessageBoxService
{
public:
    explicit CStderrMessageBox(std::ostream& stream, int unanswered = IDNO);

    void SetAnswer(const std::string& caption, int answer) { m_answers[caption] = answer; }
    int Show(const std::string& caption, const std::string& text, unsigned type) override;

    // True once a box with the exclamation or the stop icon was shown.
    bool HasReportedProblem() const { return m_bReportedProblem; }

private:
    std::ostream& m_stream;
    std::map<std::string, int> m_answers;
    int m_nUnanswered;
    bool m_bReportedProblem = false;
};
