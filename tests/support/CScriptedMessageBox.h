#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/CMessageBoxService.h"

// Answers message boxes from a queue and records every box shown. With the queue empty, OK boxes
// answer IDOK and a Yes/No box fails the test.
class CScriptedMessageBox final : public CMessageBoxService
{
public:
    struct CShown
    {
        std::string strCaption;
        std::string strText;
        unsigned nType;
        std::string strDetails = {};

        bool operator==(const CShown&) const = default;
    };

    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    int Show(const std::string& caption, const std::string& text, unsigned type) override;
    int ShowWithDetails(const std::string& caption, const std::string& text, const std::string& details,
                        unsigned type) override;

    const std::vector<CShown>& Shown() const { return m_shown; }
    void Clear() { m_shown.clear(); }

private:
    std::deque<int> m_answers;
    std::vector<CShown> m_shown;
};

// Readable in test failures.
void PrintTo(const CScriptedMessageBox::CShown& shown, std::ostream* out);
