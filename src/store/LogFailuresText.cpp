/*
 * Turns failure entries into the tagged text of the failures file and back again.
 * FormatLogFailures writes the header line, then for each entry a run line, an item line per
 * failure and a problem line per problem, with every value escaped. ParseLogFailures walks the
 * lines in order and splits each one at its tabs. ReadLine then unescapes the fields and attaches
 * them to the last run or item, using a small state that records whether that parent line was read
 * intact.
 */
#include "store/LogFailuresText.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kFirstLine = "ZCLogFailures 1";
constexpr std::string_view kRunTag = "run";
constexpr std::string_view kItemTag = "item";
constexpr std::string_view kProblemTag = "problem";
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A whole positive decimal number, or 0.
int PositiveNumber(const std::string& text)
{
    // from_chars takes no sign or spaces: "1" gives 1, while "0", "-1", "1x", "+1" and a value too
    // large for an int all give 0.
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number > 0 ? number : 0;
}

std::vector<std::string_view> SplitAtTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    // Every tab starts a new field, so a<TAB><TAB>b splits into a, an empty field and b. A line
    // without tabs is one field, which ReadLine relies on when it reads fields[0].
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

void AppendLine(std::string& text, std::string_view tag, std::initializer_list<std::string_view> values)
{
    // The tag is written raw and only the values are escaped, so no value can add a tab or a line
    // break.
    text += tag;
    for (const std::string_view value : values) {
        text += '\t';
        text += EscapeText(value);
    }
    text += '\n';
}

// Where the lines read so far leave the next one: item lines need a run, problem lines an item.
struct CReadState
{
    bool bInEntry = false;
    bool bInItem = false;
};

// Reads one tagged line into the entries; false when it is damaged or belongs to no run or item. A
// damaged run or item line takes the lines that depend on it along.
bool ReadLine(const std::vector<std::string_view>& fields, std::vector<CLogFailuresEntry>& entries, CReadState& state)
{
    const std::string_view tag = fields[0];
    std::vector<std::string> values;
    // Unescaping stops at the first bad field, which leaves readWhole false, so every tag check
    // below refuses a line with any bad escape.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        std::optional<std::string> value = UnescapeText(fields[i]);
        if (!value)
            break;
        values.push_back(std::move(*value));
    }
    const bool readWhole = values.size() + 1 == fields.size();
    if (tag == kRunTag) {
        // A run line with occurrence 0 or a wrong field count clears both flags, so its item and
        // problem lines are refused as well.
        const int occurrence = readWhole && values.size() == 4 ? PositiveNumber(values[3]) : 0;
        state = {occurrence > 0, false};
        if (state.bInEntry)
            entries.push_back({values[0], values[1], values[2], occurrence, {}});
        return state.bInEntry;
    }
    if (tag == kItemTag) {
        // An item also needs an intact run before it; when it fails, bInItem is cleared, so its
        // problems are refused too.
        state.bInItem = state.bInEntry && readWhole && values.size() == 1;
        if (state.bInItem)
            entries.back().failures.push_back({std::move(values[0]), {}});
        return state.bInItem;
    }
    // A bad problem line falls through without touching the state, so the problem lines after it
    // still attach to the current item.
    if (tag == kProblemTag && state.bInItem && readWhole && values.size() == 1) {
        entries.back().failures.back().problems.push_back(std::move(values[0]));
        return true;
    }
    // A line of no known tag may have been a run's or an item's: the lines after it may not be the last
    // run's or item's.
    if (tag != kProblemTag)
        state = {};
    return false;
}

} // namespace

std::string EscapeText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: a tab becomes backslash-t, byte 0x01 becomes \x01 and 0x7F becomes \x7F, while
        // bytes from 0x80 up pass unchanged.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (byte < 0x20 || byte == 0x7F)
            escaped += {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        else
            escaped += c;
    }
    return escaped;
}

std::optional<std::string> UnescapeText(std::string_view escaped)
{
    std::string text;
    text.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            text += escaped[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the whole value fails.
        if (++i == escaped.size())
            return std::nullopt;
        switch (escaped[i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 'x': {
            // Exactly two hex digits must follow the x: \x4 at the end, or \xG1, fails, while \x41
            // gives byte 0x41 and skips both digits.
            const int high = i + 1 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
            const int low = i + 2 < escaped.size() ? HexValue(escaped[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return text;
}

std::string FormatLogFailures(const std::vector<CLogFailuresEntry>& entries)
{
    std::string text(kFirstLine);
    text += '\n';
    for (const CLogFailuresEntry& entry : entries) {
        AppendLine(text, kRunTag,
                   {entry.strType, entry.strDateTime, entry.strProfile, std::to_string(entry.nOccurrence)});
        for (const CItemFailure& failure : entry.failures) {
            AppendLine(text, kItemTag, {failure.strItem});
            for (const std::string& problem : failure.problems)
                AppendLine(text, kProblemTag, {problem});
        }
    }
    return text;
}

CParsedLogFailures ParseLogFailures(std::string_view text)
{
    CParsedLogFailures parsed;
    CReadState state;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // On the last line without a newline, find gives npos, which min turns into the text's
        // end. A final newline ends the loop rather than adding an empty last line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before empty lines are skipped, so nFirstDamagedLine matches the line numbers an
        // editor shows.
        ++number;
        // Our own carriage returns are escaped: one at a line's end came from an editor.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (number == 1) {
            if (line == kFirstLine)
                continue;
            parsed.nFirstDamagedLine = 1;
            return parsed;
        }
        if (line.empty())
            continue;
        // Only the first damaged line is recorded; later damaged lines are still skipped but leave
        // it unchanged.
        if (!ReadLine(SplitAtTabs(line), parsed.entries, state) && parsed.nFirstDamagedLine == 0)
            parsed.nFirstDamagedLine = number;
    }
    // A file that does not even hold the first line is not ours.
    if (number == 0)
        parsed.nFirstDamagedLine = 1;
    return parsed;
}
