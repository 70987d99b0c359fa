/*
 * Turns the window's message texts into command-line wording. CliText first looks the whole text
 * up in a table of known messages and, on an exact match, returns that table's own sentence. Only
 * when none matches does it strip each line's box padding and then swap in sentences that name
 * window menus. Both tables pair a window text with its command-line words in CWording.
 */
#include "cli/CliText.h"

#include <cstring>
#include <string_view>

#include "store/DataFileNames.h"
#include "store/ProfileRules.h"

namespace {

// A window text and what the command line says instead, used both for whole messages and for
// sentences inside longer ones.
struct CWording
{
    std::string strWindow;
    std::string strCli;
};

const CWording* WordingOf(const std::string& text)
{
    // Built once, on the first call; a text must equal a window text in full, and the first equal
    // entry is taken.
    static const CWording kWordings[] = {
        {kNameNeededText, "a profile needs a name: it cannot be listed or opened without one"},
        {kPickASourceText, "FROM must be a file or a folder below the root, which has no name to copy it under"},
        {"Cannot open database file !! ERROR 7328",
         std::string("cannot read the profiles' catalogue ") + kDatabaseFileName + " in the database folder"},
        {"Cannot open PATH file !! ERROR 9564-0020",
         std::string("cannot read the path file ") + kPathFileName + ", which names the database folder"},
        {"Cannot open profile file !! ERROR 1644", "cannot read the profile's definition file in the database folder"},
        {"Cannot open Zephyrcask Log file !! ERROR 6432",
         std::string("cannot read the log file ") + kLogFileName + " in the database folder"},
    };
    for (const CWording& wording : kWordings) {
        if (wording.strWindow == text)
            return &wording;
    }
    return nullptr;
}

// Each line without the tabs and spaces that pad it for the box; a padded line break was only the box's
// width, and becomes a space.
std::string WithoutPadding(const std::string& windowText)
{
    std::string text;
    std::size_t start = 0;
    // Uses <= so that a text ending in '\n' still yields its final empty line: "a\n" gives "a",
    // then '\n', then "", which is "a\n" again; an empty text passes once and stays empty.
    while (start <= windowText.size()) {
        std::size_t end = windowText.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = windowText.size();
        std::string_view line(windowText.data() + start, end - start);
        const std::size_t kept = line.find_last_not_of("\t ");
        // A line break counts as padded only when the trailing whitespace holds a tab: "abc \t"
        // becomes "abc" followed by a space, while "abc  " becomes "abc" and keeps its '\n'; a
        // blank line stays blank.
        const bool padded = kept != std::string_view::npos && kept + 1 < line.size() && line.find('\t', kept) != std::string_view::npos;
        text += line.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
        if (!last)
            text += padded ? ' ' : '\n';
        start = end + 1;
    }
    return text;
}

// Sentences inside longer texts that speak of the window.
std::string ReplaceWindowSentences(std::string text)
{
    static const CWording kSentences[] = {
        {"Choose another one with File > Set Zephyrcask database folder.", "Give another one with --database DIR."},
    };
    for (const CWording& sentence : kSentences) {
        // Searching again just past the inserted words means the replacement itself is never
        // searched.
        for (std::size_t at = text.find(sentence.strWindow); at != std::string::npos;
             at = text.find(sentence.strWindow, at + sentence.strCli.size()))
            text.replace(at, sentence.strWindow.size(), sentence.strCli);
    }
    return text;
}

} // namespace

std::string CliText(const std::string& windowText)
{
    // An exact known message wins over the general cleanup.
    if (const CWording* wording = WordingOf(windowText))
        return wording->strCli;
    return ReplaceWindowSentences(WithoutPadding(windowText));
}
