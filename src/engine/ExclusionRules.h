#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "engine/IgnorePattern.h"
#include "platform/CSystemCalls.h"

// What a profile leaves out of its items: rule lines in the form .gitignore gives them, the last rule
// that matches an entry deciding; an entry no rule matches is copied. Rules are matched against an entry's
// path below its item's root. A folder left out is never walked into, so nothing below it is taken back.
class CExclusionRules
{
public:
    // A line that is no rule.
    struct CBadLine
    {
        int nLine = 0; // from 1
        std::string strText;
        std::string strReason;
    };

    // Reads the rule lines of text; every line that is no rule is added to *bad (when given) and passed
    // over.
    static CExclusionRules Parse(std::string_view text, std::vector<CBadLine>* bad = nullptr);

    // Whether there are rule lines at all (beside the built-in rules): a walk without asks nothing per name.
    bool HasPatterns() const { return !m_rules.empty(); }
    // Whether the entry at relative (its path below the item's root, "a/b"), a folder or not, is left out.
    bool LeavesOut(std::string_view relative, bool isFolder) const;
    // Whether the folder open at folderFd (read through calls), below an item's root, is left out whatever
    // its name: one that holds a cache directory tag, a CACHEDIR.TAG with the standard signature.
    bool LeavesOutFolder(CSystemCalls& calls, int folderFd) const;
    // The name of the tag file: a folder whose listing lacks it is not looked into for one.
    static constexpr char kCacheDirTag[] = "CACHEDIR.TAG";
    // The same for the folder name inside the folder open at parentFd; false when it cannot be opened.
    bool LeavesOutFolderAt(CSystemCalls& calls, int parentFd, const std::string& name) const;
    // Whether the entry at relative, found in the folder open at parentFd with the stat st, is left out: by
    // the rule that decides it or, a folder, by its cache directory tag.
    bool LeavesOutEntry(CSystemCalls& calls, int parentFd, std::string_view relative, const struct stat& st) const;

    // Whether an entry marked not to be dumped (chattr +d) is left out whatever its name.
    bool LeavesOutMarked(bool noDump) const { return noDump && bNoDump; }

    // The rules that come built in, and can be turned off: by the lines kNoCacheDirTagLine and kNoDumpLine
    // among the rules.
    bool bCacheDirTags = true;
    bool bNoDump = true;
    static constexpr std::string_view kNoCacheDirTagLine = "#!no-cachedir-tag";
    static constexpr std::string_view kNoDumpLine = "#!no-nodump";
    // The line (from 1) of the rule that decides relative; 0 when none does.
    int DecidingLine(std::string_view relative, bool isFolder) const;

private:
    struct CRule
    {
        CIgnorePattern pattern;
        int nLine = 0;
    };
    const CRule* Deciding(std::string_view relative, bool isFolder) const;

    std::vector<CRule> m_rules;
};
