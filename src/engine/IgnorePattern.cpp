#include "engine/IgnorePattern.h"

#include <cctype>

namespace {

constexpr std::string_view kSpecial = "*?[\\";

// Whether ch is of the class "[:name:]" names.
bool InNamedClass(std::string_view name, unsigned char ch)
{
    if (name == "alnum") return std::isalnum(ch) != 0;
    if (name == "alpha") return std::isalpha(ch) != 0;
    if (name == "blank") return ch == ' ' || ch == '\t';
    if (name == "cntrl") return std::iscntrl(ch) != 0;
    if (name == "digit") return std::isdigit(ch) != 0;
    if (name == "graph") return std::isgraph(ch) != 0;
    if (name == "lower") return std::islower(ch) != 0;
    if (name == "print") return std::isprint(ch) != 0;
    if (name == "punct") return std::ispunct(ch) != 0;
    if (name == "space") return std::isspace(ch) != 0;
    if (name == "upper") return std::isupper(ch) != 0;
    return name == "xdigit" && std::isxdigit(ch) != 0;
}

// The character at pattern[*at], a backslash taking the next as it is; *at moves past it.
unsigned char TakeCharacter(std::string_view pattern, std::size_t* at)
{
    if (pattern[*at] == '\\' && *at + 1 < pattern.size())
        ++*at;
    return static_cast<unsigned char>(pattern[(*at)++]);
}

// Whether ch is the member of a set at pattern[*at]: a class "[:name:]", a range "a-z" or one character.
// *at moves past it; to the end of pattern for a class never closed.
bool InMember(std::string_view pattern, std::size_t* at, unsigned char ch)
{
    if (pattern.compare(*at, 2, "[:") == 0) {
        const std::size_t close = pattern.find(":]", *at + 2);
        if (close == std::string_view::npos) {
            *at = pattern.size();
            return false;
        }
        const bool in = InNamedClass(pattern.substr(*at + 2, close - *at - 2), ch);
        *at = close + 2;
        return in;
    }
    const unsigned char low = TakeCharacter(pattern, at);
    unsigned char high = low;
    if (*at + 1 < pattern.size() && pattern[*at] == '-' && pattern[*at + 1] != ']') {
        ++*at;
        high = TakeCharacter(pattern, at);
    }
    return ch >= low && ch <= high;
}

// Reads the set "[...]" at the start of pattern: its length in *used (0 when it is not closed), and
// whether ch is in it. A slash is in no set.
bool InSet(std::string_view pattern, char ch, std::size_t* used)
{
    std::size_t at = 1;
    const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
    at += negated ? 1 : 0;
    bool found = false;
    // A "]" first is a member, not the end.
    for (bool first = true; at < pattern.size() && (first || pattern[at] != ']'); first = false)
        found |= InMember(pattern, &at, static_cast<unsigned char>(ch));
    *used = at < pattern.size() ? at + 1 : 0;
    return ch != '/' && found != negated;
}

// The length of the set "[...]" at the start of pattern, brackets and all; 0 when it is never closed.
std::size_t SetLength(std::string_view pattern)
{
    std::size_t used = 0;
    InSet(pattern, 'a', &used);
    return used;
}

bool Wild(std::string_view pattern, std::string_view text);

// "**" from pattern[start] to pattern[end]: between slashes (or the ends) any number of folders; elsewhere
// one "*". Matches the rest of text from its start.
bool Stars(std::string_view pattern, std::size_t start, std::size_t end, std::string_view text)
{
    const bool wholeName = end - start >= 2 && (start == 0 || pattern[start - 1] == '/') &&
                           (end == pattern.size() || pattern[end] == '/');
    if (wholeName && end == pattern.size())
        return true;
    if (wholeName) {
        const std::string_view rest = pattern.substr(end + 1);
        for (std::size_t at = 0;;) {
            if (Wild(rest, text.substr(at)))
                return true;
            const std::size_t slash = text.find('/', at);
            if (slash == std::string_view::npos)
                return false;
            at = slash + 1;
        }
    }
    const std::string_view rest = pattern.substr(end);
    for (std::size_t at = 0;; ++at) {
        if (Wild(rest, text.substr(at)))
            return true;
        if (at == text.size() || text[at] == '/')
            return false;
    }
}

// Whether text matches pattern as a whole.
bool Wild(std::string_view pattern, std::string_view text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            std::size_t end = p;
            while (end < pattern.size() && pattern[end] == '*')
                ++end;
            return Stars(pattern, p, end, text.substr(t));
        }
        if (t == text.size())
            return false;
        std::size_t used = 1;
        if (pattern[p] == '?') {
            if (text[t] == '/')
                return false;
        } else if (pattern[p] == '[') {
            if (!InSet(pattern.substr(p), text[t], &used))
                return false;
        } else {
            used = pattern[p] == '\\' ? 2 : 1;
            if (text[t] != pattern[p + used - 1])
                return false;
        }
        p += used;
        ++t;
    }
    return t == text.size();
}

// The line without the spaces at its end that no backslash keeps.
std::string_view WithoutTrailingSpaces(std::string_view line)
{
    while (!line.empty() && line.back() == ' ') {
        std::size_t backslashes = 0;
        while (backslashes + 1 < line.size() && line[line.size() - 2 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 1)
            break;
        line.remove_suffix(1);
    }
    return line;
}

// Why glob is no pattern; empty when it is one.
std::string Flaw(std::string_view glob)
{
    for (std::size_t at = 0; at < glob.size(); ++at) {
        if (glob[at] == '\\' && at + 1 == glob.size())
            return "it ends with a lone backslash";
        if (glob[at] == '\\')
            ++at;
        else if (glob[at] == '[' && SetLength(glob.substr(at)) == 0)
            return "its \"[\" at character " + std::to_string(at + 1) + " is never closed by \"]\"";
    }
    return {};
}

} // namespace

CIgnorePattern CIgnorePattern::Parse(std::string_view line, std::string* why)
{
    why->clear();
    CIgnorePattern pattern;
    line = WithoutTrailingSpaces(line);
    if (line.empty() || line.front() == '#')
        return pattern;
    pattern.m_bTakesBack = line.front() == '!';
    line.remove_prefix(pattern.m_bTakesBack ? 1 : 0);
    pattern.m_bFoldersOnly = !line.empty() && line.back() == '/';
    line.remove_suffix(pattern.m_bFoldersOnly ? 1 : 0);
    pattern.m_bAnchored = line.find('/') != std::string_view::npos;
    line.remove_prefix(!line.empty() && line.front() == '/' ? 1 : 0);
    if (line.empty()) {
        *why = "it names no file or folder";
        return pattern;
    }
    if (*why = Flaw(line); !why->empty())
        return pattern;
    pattern.m_strGlob = line;
    if (line.find_first_of(kSpecial) == std::string_view::npos) {
        pattern.m_shape = EShape::Literal;
        pattern.m_strPlain = line;
    } else if (!pattern.m_bAnchored && line.front() == '*' &&
               line.find_first_of(kSpecial, 1) == std::string_view::npos) {
        pattern.m_shape = EShape::Suffix;
        pattern.m_strPlain = line.substr(1);
    }
    return pattern;
}

bool CIgnorePattern::Matches(std::string_view relative, bool isFolder) const
{
    if (m_bFoldersOnly && !isFolder)
        return false;
    const std::string_view subject =
        m_bAnchored ? relative : relative.substr(relative.rfind('/') == std::string_view::npos ? 0 : relative.rfind('/') + 1);
    switch (m_shape) {
    case EShape::Literal:
        return subject == m_strPlain;
    case EShape::Suffix:
        return subject.ends_with(m_strPlain);
    case EShape::Glob:
        break;
    }
    return Wild(m_strGlob, subject);
}
