#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ExclusionRules.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

TEST(IgnorePatternTest, EachFormMatchesWhatGitignoreMatches)
{
    const struct
    {
        const char* pattern;
        const char* path;
        bool isFolder;
        bool matches;
    } cases[] = {
        {"*.tmp", "a.tmp", false, true},
        {"*.tmp", "deep/down/a.tmp", false, true}, // no slash: the last name, at any depth
        {"*.tmp", "a.tmp/b", false, false},
        {"build", "src/build", true, true},
        {"build", "src/build", false, true},
        {"build/", "src/build", false, false}, // folders only
        {"build/", "src/build", true, true},
        {"/Photos/raw", "Photos/raw", true, true}, // anchored at the root
        {"/Photos/raw", "old/Photos/raw", true, false},
        {"Photos/raw", "old/Photos/raw", true, false}, // a slash inside anchors too
        {"/top", "top", false, true},
        {"/top", "a/top", false, false},
        {"a/*", "a/x", false, true},
        {"a/*", "a/x/y", false, false}, // "*" never crosses a slash
        {"a/*.c", "a/b/c.c", false, false},
        {"**/cache/**", "cache/x", false, true},
        {"**/cache/**", "a/b/cache/x/y", false, true},
        {"**/cache/**", "a/cache", true, false}, // what is below, not the folder
        {"**/cache", "a/b/cache", true, true},
        {"**/cache", "cache", true, true},
        {"a/**/b", "a/b", false, true}, // no folders between
        {"a/**/b", "a/x/y/b", false, true},
        {"a/**/b", "a/x/y/bb", false, false},
        {"a**b", "a/b", false, false}, // not between slashes: one "*"
        {"a**b", "axxb", false, true},
        {"?.c", "x.c", false, true},
        {"?.c", "xy.c", false, false},
        {"a?b", "a/b", false, false},
        {"[abc].txt", "b.txt", false, true},
        {"[!abc].txt", "b.txt", false, false},
        {"[!abc].txt", "d.txt", false, true},
        {"[a-c]x", "cx", false, true},
        {"[a-c]x", "dx", false, false},
        {"[[:digit:]]*", "7up", false, true},
        {"[[:digit:]]*", "up", false, false},
        {"[]]", "]", false, true},
        {"\\*", "*", false, true},
        {"\\*", "x", false, false},
        {"\\#notes", "#notes", false, true},
        {"\\!important", "!important", false, true},
        {"trailing   ", "trailing", false, true}, // spaces at the end go
        {"kept\\ ", "kept ", false, true},       // unless a backslash keeps them
        {"*", "anything/at/all", false, true},
        {"!keep.tmp", "keep.tmp", false, true}, // matches; taking back is the rules' business
    };
    for (const auto& c : cases) {
        std::string why;
        const CIgnorePattern pattern = CIgnorePattern::Parse(c.pattern, &why);
        ASSERT_TRUE(why.empty()) << c.pattern << ": " << why;
        EXPECT_EQ(pattern.Matches(c.path, c.isFolder), c.matches) << c.pattern << " against " << c.path;
    }
}

TEST(IgnorePatternTest, ALineThatIsNoPatternSaysWhyAndABlankOrACommentIsNone)
{
    const struct
    {
        const char* line;
        const char* why; // empty: no pattern, and nothing wrong
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"# a comment", ""},
        {"/", "it names no file or folder"},
        {"!", "it names no file or folder"},
        {"abc\\", "it ends with a lone backslash"},
        {"file[0-9", "its \"[\" at character 5 is never closed by \"]\""},
        {"x[[:alpha:", "its \"[\" at character 2 is never closed by \"]\""},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_TRUE(CIgnorePattern::Parse(c.line, &why).IsEmpty()) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
    }
    std::vector<CExclusionRules::CBadLine> bad;
    const CExclusionRules rules = CExclusionRules::Parse("*.tmp\n# why\nfile[0-9\n!keep.tmp\n", &bad);
    ASSERT_EQ(bad.size(), 1U);
    EXPECT_EQ(bad[0].nLine, 3);
    EXPECT_EQ(bad[0].strText, "file[0-9");
    EXPECT_TRUE(rules.LeavesOut("a.tmp", false));
    EXPECT_FALSE(rules.LeavesOut("keep.tmp", false)) << "the last rule that matches decides";
    EXPECT_EQ(rules.DecidingLine("keep.tmp", false), 4);
    EXPECT_EQ(rules.DecidingLine("a.txt", false), 0);
}

// The files below root that rules leave in, walked as a backup walks: a folder left out is not entered.
std::set<std::string> FilesLeftIn(const std::string& root, const CExclusionRules& rules)
{
    std::set<std::string> files;
    std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        DIR* dir = ::opendir((root + "/" + relative).c_str());
        ASSERT_NE(dir, nullptr);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || (relative.empty() && (name == ".git" || name == ".gitignore")))
                continue;
            const std::string path = relative.empty() ? name : relative + "/" + name;
            struct stat st = {};
            ::lstat((root + "/" + path).c_str(), &st);
            if (rules.LeavesOut(path, S_ISDIR(st.st_mode)))
                continue;
            if (S_ISDIR(st.st_mode))
                walk(path);
            else
                files.insert(path);
        }
        ::closedir(dir);
    };
    walk("");
    return files;
}

// What git leaves in of the same tree with the same rules as its .gitignore.
std::set<std::string> FilesGitLeavesIn(const CTempDir& tree, const std::string& rules)
{
    tree.CreateFile(".gitignore", rules);
    const std::string home = tree.Path(".git-home");
    const std::map<std::string, std::string> env = {{"HOME", home}, {"GIT_CONFIG_NOSYSTEM", "1"},
                                                    {"XDG_CONFIG_HOME", home}};
    std::set<std::string> files;
    const CProgramResult listed =
        RunProgram("/usr/bin/env", {"git", "-C", tree.Path(), "ls-files", "--others", "--exclude-standard"}, env);
    EXPECT_EQ(listed.nExitCode, 0) << listed.strErr;
    std::istringstream lines(listed.strOut);
    for (std::string line; std::getline(lines, line);) {
        if (line != ".gitignore")
            files.insert(line);
    }
    return files;
}

TEST(ExclusionRulesTest, EveryRuleSetLeavesInTheFilesGitLeavesIn)
{
    CTempDir tree;
    for (const char* path : {"a.tmp", "keep.tmp", "notes.txt", "src/main.c", "src/main.o", "src/build/out.bin",
                             "build/log.txt", "node_modules/x/index.js", "web/node_modules/y.js", "Photos/raw/1.cr2",
                             "Photos/jpg/1.jpg", "old/Photos/raw/2.cr2", "home/.cache/cache/blob", "cache/top",
                             "deep/a/b/cache/c/d.dat", "deep/a/b/cache/keep.me", "x/y/z.log", "x/debug.log",
                             "docs/[draft].md", "docs/#1.md", "docs/ spaced.md", "tmp", "lib/tmp/f"})
        tree.CreateFile(path, "x");
    if (RunProgram("/usr/bin/env", {"git", "-C", tree.Path(), "init", "-q"}).nExitCode != 0)
        GTEST_SKIP() << "git is not installed";

    const char* ruleSets[] = {
        "*.tmp\n!keep.tmp\n",
        "node_modules/\nbuild/\n",
        "/Photos/raw\n",
        "**/cache/**\n!**/cache/keep.me\n",
        "*.o\nsrc/build\n/tmp\n",
        "x/**/*.log\n\\#*\n\\[draft\\].md\n",
        "deep/**/c/\n# a comment\n\n*.txt\n!notes.txt\n",
        "lib/*\n!lib/tmp\nlib/tmp/*\n",
        "[!a-m]*.js\n*\n!*/\n!*.c\n",
    };
    for (const char* rules : ruleSets) {
        std::vector<CExclusionRules::CBadLine> bad;
        const CExclusionRules parsed = CExclusionRules::Parse(rules, &bad);
        EXPECT_TRUE(bad.empty()) << rules;
        EXPECT_EQ(FilesLeftIn(tree.Path(), parsed), FilesGitLeavesIn(tree, rules)) << rules;
    }
}

} // namespace
