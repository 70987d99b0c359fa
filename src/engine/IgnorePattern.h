#pragma once

#include <string>
#include <string_view>

// One rule line in the form .gitignore gives it: "*.tmp", "node_modules/", "/Photos/raw", "**/cache/**",
// "!keep.tmp". A pattern with a slash before its end is anchored at the item's root and matched against
// the whole path below it; one without is matched against the last name at any depth. "*" and "?" never
// match a slash, "[...]" is one character of a set, "**" between slashes is any number of folders, a
// backslash takes the next character as it is, and a trailing slash matches folders only.
class CIgnorePattern
{
public:
    // Reads line (without its line break); empty with *why set for a line that is no pattern. A blank
    // line or a comment ("#...") is no pattern, and has no *why.
    static CIgnorePattern Parse(std::string_view line, std::string* why);

    bool IsEmpty() const { return m_strGlob.empty(); }
    // "!": a path it matches is taken back.
    bool TakesBack() const { return m_bTakesBack; }
    // Whether it matches the entry at relative (its path below the item's root, "a/b"), a folder or not.
    bool Matches(std::string_view relative, bool isFolder) const;

private:
    enum class EShape { Literal, Suffix, Glob }; // the ways to match, quickest first

    std::string m_strGlob;  // what is matched, without "!", the leading and the trailing slash
    std::string m_strPlain; // Literal: the name itself; Suffix: what follows the "*"
    EShape m_shape = EShape::Glob;
    bool m_bTakesBack = false;
    bool m_bAnchored = false;   // matched against the whole path
    bool m_bFoldersOnly = false;
};
