#pragma once

#include <iosfwd>

#include "platform/CMessageBoxService.h"

// Message boxes for a run nobody watches: each is a "caption: text" line on the error stream. Nobody is
// there to answer a question: a Yes/No box gets the unanswered answer (No for the command-line tool,
// which must not go on without a person's word; Yes, the box's own default, for a session that changes
// nothing).
class CStderrMessageBox final : public CMessageBoxService
{
public:
    explicit CStderrMessageBox(std::ostream& stream, int unanswered = IDNO);

    int Show(const std::string& caption, const std::string& text, unsigned type) override;

private:
    std::ostream& m_stream;
    int m_nUnanswered;
};
