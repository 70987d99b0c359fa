#pragma once

#include <iosfwd>

#include "platform/CMessageBoxService.h"

// What the shared code would show in a box, said the command line's way on its error stream:
// "zephyrcask-cli: " and the text in the command line's words (see CliText), without the box's caption;
// details follow, a line each, indented. Nobody is there to answer: a question gets No.
class CCliMessages final : public CMessageBoxService
{
public:
    explicit CCliMessages(std::ostream& stream) : m_stream(stream) {}

    int Show(const std::string& caption, const std::string& text, unsigned type) override;
    int ShowWithDetails(const std::string& caption, const std::string& text, const std::string& details,
                        unsigned type) override;

private:
    std::ostream& m_stream;
};
