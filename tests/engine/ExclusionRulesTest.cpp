/*
 * Tests exclusion rules written in .gitignore form, both on their own and as the tree mirror
 * applies them. CIgnorePattern::Parse turns one line into a pattern, or into an empty one with a
 * reason, and CExclusionRules::Parse gathers the lines so that the last matching line decides. The
 * mirror gets the rules through CMirrorOptions::pExclusions, and its left-out count must equal
 * CountLeftOut, the count a rules editor shows. Git itself serves as the reference for which files
 * a rule set leaves in. Two built-in rules, for cache-tagged folders and for nodump marks, can
 * each be switched off.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CTreeMirror.h"
#include "engine/ExclusionRules.h"
#include "engine/LeftOutCount.h"
#include "engine/RuleLines.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"
#include "support/TreeDifferences.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Each case matches one pattern against a path below the root; isFolder lets a trailing-slash
// pattern tell folders from files.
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
        // Every pattern here is valid, so any reason from Parse fails the case before matching.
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
        // An invalid line, a blank and a comment all give an empty pattern; only why tells the
        // invalid line apart.
        EXPECT_TRUE(CIgnorePattern::Parse(c.line, &why).IsEmpty()) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
    }
    std::vector<CExclusionRules::CBadLine> bad;
    // Parsing a whole text goes on past a bad line: that line is reported with its 1-based number
    // and text, and the other lines still take effect.
    const CExclusionRules rules = CExclusionRules::Parse("*.tmp\n# why\nfile[0-9\n!keep.tmp\n", &bad);
    ASSERT_EQ(bad.size(), 1U);
    EXPECT_EQ(bad[0].nLine, 3);
    EXPECT_EQ(bad[0].strText, "file[0-9");
    EXPECT_TRUE(rules.LeavesOut("a.tmp", false));
    EXPECT_FALSE(rules.LeavesOut("keep.tmp", false)) << "the last rule that matches decides";
    EXPECT_EQ(rules.DecidingLine("keep.tmp", false), 4);
    EXPECT_EQ(rules.DecidingLine("a.txt", false), 0);
}

// Every file below root, by its path below it.
std::set<std::string> FilesBelow(const std::string& root)
{
    std::set<std::string> files;
    // A named std::function lets the lambda recurse through walk.
    std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        DIR* dir = ::opendir((root + "/" + relative).c_str());
        // A folder that cannot be opened is skipped, so its files are simply absent from the set.
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = relative.empty() ? name : relative + "/" + name;
            // lstat does not follow links, so a link to a folder is listed as a file and never
            // walked into.
            struct stat st = {};
            ::lstat((root + "/" + path).c_str(), &st);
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

// A backup of source to copy that leaves out what rules (when given) name.
CMirrorResult MirrorWith(const std::string& source, const std::string& copy, const CExclusionRules* rules)
{
    CMirrorOptions options;
    options.pExclusions = rules;
    CRecordingMonitor monitor;
    return CTreeMirror(monitor, options).Mirror(source, copy);
}

// The files a backup of source with rules copies.
std::set<std::string> FilesBackedUp(const std::string& source, const std::string& copy, const CExclusionRules& rules)
{
    EXPECT_TRUE(MirrorWith(source, copy, &rules).bSucceeded);
    std::set<std::string> files = FilesBelow(copy);
    // The mirror copies the tree as it stands, git's folder and the .gitignore included, and the
    // git side drops both as well.
    std::erase_if(files, [](const std::string& path) { return path == ".gitignore" || path.starts_with(".git/"); });
    // The copy is removed so the next rule set starts from nothing: a mirror keeps whatever
    // left-out entries the copy already holds, which would otherwise carry over.
    EXPECT_EQ(std::system(("rm -rf '" + copy + "'").c_str()), 0);
    return files;
}

// What git leaves in of the same tree with the same rules as its .gitignore.
std::set<std::string> FilesGitLeavesIn(const CTempDir& tree, const std::string& rules)
{
    // Each call overwrites the .gitignore, so only the current rule set is in force.
    tree.CreateFile(".gitignore", rules);
    const std::string home = tree.Path(".git-home");
    // HOME and XDG_CONFIG_HOME point into the tree and GIT_CONFIG_NOSYSTEM drops the system
    // config, so no user or system excludes file adds rules of its own.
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
    const CTempDir tree;
    const CTempDir copies;
    // These names are picked to hit the rule sets: a bracket, a leading # and a leading space, a
    // file and a folder both named tmp, and cache at several depths.
    for (const char* path : {"a.tmp", "keep.tmp", "notes.txt", "src/main.c", "src/main.o", "src/build/out.bin",
                             "build/log.txt", "node_modules/x/index.js", "web/node_modules/y.js", "Photos/raw/1.cr2",
                             "Photos/jpg/1.jpg", "old/Photos/raw/2.cr2", "home/.cache/cache/blob", "cache/top",
                             "deep/a/b/cache/c/d.dat", "deep/a/b/cache/keep.me", "x/y/z.log", "x/debug.log",
                             "docs/[draft].md", "docs/#1.md", "docs/ spaced.md", "tmp", "lib/tmp/f"})
        tree.CreateFile(path, "x");
    // The repository is made only for git's listing; without git there is no reference to compare
    // with.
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
        const std::set<std::string> gitLeavesIn = FilesGitLeavesIn(tree, rules);
        // The same tree is backed up and listed by git under the same rules, so the two sets must
        // be equal.
        EXPECT_EQ(FilesBackedUp(tree.Path(), copies.Path("copy"), parsed), gitLeavesIn) << rules;
    }
}

} // namespace

namespace {

// The text of a cache tag file that the built-in rule accepts; the fake tag further down has a
// different first line and is not honoured.
const std::string kCacheTag = "Signature: 8a477f597d28d172789f06886806bc55\n# made by a browser\n";

TEST(ExclusionMirrorTest, ARuleAddedRemovesNothingFromTheCopyAndOnceTakenAwayItsEntriesAreCopiedAgain)
{
    const CTempDir dir;
    // The explicit time lets the later rewrite of app.o differ in time as well as in size.
    dir.CreateFile("source/notes.txt", "notes", 1000000000);
    dir.CreateFile("source/app.o", "object 1", 1000000000);
    dir.CreateFile("source/build/out.bin", "out", 1000000000);
    const std::string source = dir.Path("source");
    const std::string copy = dir.Path("copy");
    ASSERT_TRUE(MirrorWith(source, copy, nullptr).bSucceeded);

    const CExclusionRules rules = CExclusionRules::Parse("build/\n*.o\n");
    ASSERT_EQ(std::system(("rm -rf '" + dir.Path("source/build") + "'").c_str()), 0);
    dir.CreateFile("source/app.o", "object 2, longer", 1000000100);
    // Entries the rules name are left alone on both sides: nothing is copied from the source and
    // nothing is removed from the copy.
    const CMirrorResult excluded = MirrorWith(source, copy, &rules);
    ASSERT_TRUE(excluded.bSucceeded);
    EXPECT_EQ(ReadWholeFile(copy + "/build/out.bin"), "out") << "gone from the source, but left out: kept";
    EXPECT_EQ(ReadWholeFile(copy + "/app.o"), "object 1") << "changed, but left out: not copied";
    EXPECT_EQ(excluded.counts.nLeftOut, 2U) << "the source's app.o and the copy's build";
    EXPECT_EQ(excluded.counts.nRemoved, 0U);

    // Without rules, the same mirror does both jobs it held back: it replaces app.o and removes
    // build, which is gone from the source.
    const CMirrorResult unruled = MirrorWith(source, copy, nullptr);
    ASSERT_TRUE(unruled.bSucceeded);
    EXPECT_EQ(ReadWholeFile(copy + "/app.o"), "object 2, longer");
    EXPECT_EQ(FilesBelow(copy), (std::set<std::string>{"app.o", "notes.txt"}));
}

TEST(ExclusionMirrorTest, AFolderWithACacheTagIsLeftOutUnlessTheBuiltInRuleIsOff)
{
    const CTempDir dir;
    dir.CreateFile("source/home/notes.txt", "notes");
    dir.CreateFile("source/home/.cache/browser/CACHEDIR.TAG", kCacheTag);
    dir.CreateFile("source/home/.cache/browser/blob", "blob");
    dir.CreateFile("source/home/fake/CACHEDIR.TAG", "Signature: not the one\n");
    dir.CreateFile("source/home/fake/kept", "kept");
    // Rules with no lines still carry the built-in cache tag rule.
    CExclusionRules rules;
    const CMirrorResult result = MirrorWith(dir.Path("source"), dir.Path("copy"), &rules);
    ASSERT_TRUE(result.bSucceeded);
    EXPECT_EQ(FilesBelow(dir.Path("copy")),
              (std::set<std::string>{"home/fake/CACHEDIR.TAG", "home/fake/kept", "home/notes.txt"}));
    // The tagged folder counts once, and its blob is not counted apart.
    EXPECT_EQ(result.counts.nLeftOut, 1U);

    // Only the flag changes, and the next mirror copies the tagged folder.
    rules.bCacheDirTags = false;
    ASSERT_TRUE(MirrorWith(dir.Path("source"), dir.Path("copy"), &rules).bSucceeded);
    EXPECT_EQ(ReadWholeFile(dir.Path("copy/home/.cache/browser/blob")), "blob");
    // Back on: the copy's tagged folder is left out too, kept though its source is gone.
    rules.bCacheDirTags = true;
    // The tag is judged in the copy as well: with the source folder gone, the copy's own tag file
    // keeps its folder out, so it is not removed.
    ASSERT_EQ(std::system(("rm -rf '" + dir.Path("source/home/.cache/browser") + "'").c_str()), 0);
    ASSERT_TRUE(MirrorWith(dir.Path("source"), dir.Path("copy"), &rules).bSucceeded);
    EXPECT_EQ(ReadWholeFile(dir.Path("copy/home/.cache/browser/blob")), "blob");
}

TEST(ExclusionMirrorTest, ARestoreNeitherBringsBackNorRemovesWhatTheRulesLeaveOut)
{
    const CTempDir dir;
    dir.CreateFile("copy/notes.txt", "notes as backed up", 1000000000);
    dir.CreateFile("copy/old.tmp", "a temporary file the copy still has", 1000000000);
    dir.CreateFile("originals/notes.txt", "notes spoiled", 1000000100);
    dir.CreateFile("originals/working.tmp", "a temporary file of today", 1000000100);
    const CExclusionRules rules = CExclusionRules::Parse("*.tmp\n");
    // A restore mirrors the copy onto the originals.
    const CMirrorResult result = MirrorWith(dir.Path("copy"), dir.Path("originals"), &rules);
    ASSERT_TRUE(result.bSucceeded);
    // old.tmp is not brought back from the copy, and working.tmp, which the copy lacks, is not
    // removed.
    EXPECT_EQ(FilesBelow(dir.Path("originals")), (std::set<std::string>{"notes.txt", "working.tmp"}));
    // The copy's older notes replace the newer spoiled ones, because a mirror makes the
    // destination match the source whatever the times.
    EXPECT_EQ(ReadWholeFile(dir.Path("originals/notes.txt")), "notes as backed up");
    // One entry is left out on each side: old.tmp in the copy and working.tmp in the originals.
    EXPECT_EQ(result.counts.nLeftOut, 2U);
}

} // namespace

namespace {

TEST(ExclusionMirrorTest, AnEntryBroughtBackAloneIsJudgedByItsPathBelowItsItem)
{
    // "Photos" of an item restored alone (as it was at a backup): the rules are anchored at the item.
    const CTempDir dir;
    dir.CreateFile("rebuilt/Photos/raw/1.cr2", "raw");
    dir.CreateFile("rebuilt/Photos/1.jpg", "jpg");
    const CExclusionRules rules = CExclusionRules::Parse("/Photos/raw\n/1.jpg\n");
    CMirrorOptions options;
    options.pExclusions = &rules;
    // Paths are judged as Photos/... below the item, so /Photos/raw names the raw folder here,
    // while /1.jpg names only a 1.jpg at the item's top, not Photos/1.jpg.
    options.strRootBelowItem = "Photos";
    CRecordingMonitor monitor;
    ASSERT_TRUE(CTreeMirror(monitor, options).Mirror(dir.Path("rebuilt/Photos"), dir.Path("original/Photos")).bSucceeded);
    EXPECT_EQ(FilesBelow(dir.Path("original/Photos")), std::set<std::string>{"1.jpg"})
        << "raw is left out; /1.jpg names the item's own, not this one";
}

} // namespace

namespace {

// Marks path not to be dumped, as chattr +d does; false where the file system keeps no such mark.
bool MarkNoDump(const std::string& path)
{
    return RunProgram("/usr/bin/env", {"chattr", "+d", path}).nExitCode == 0;
}

TEST(ExclusionMirrorTest, AnEntryMarkedNodumpIsLeftOutUnlessTheBuiltInRuleIsOff)
{
    const CTempDir dir;
    dir.CreateFile("source/notes.txt", "notes");
    dir.CreateFile("source/scratch.iso", "a disc image");
    dir.CreateFile("source/vm/disk.img", "a disk");
    // One file and one folder are marked, and the folder's contents go with it.
    if (!MarkNoDump(dir.Path("source/scratch.iso")) || !MarkNoDump(dir.Path("source/vm")))
        GTEST_SKIP() << "this file system keeps no nodump marks";
    CExclusionRules rules;
    const CMirrorResult result = MirrorWith(dir.Path("source"), dir.Path("copy"), &rules);
    ASSERT_TRUE(result.bSucceeded);
    EXPECT_EQ(FilesBelow(dir.Path("copy")), std::set<std::string>{"notes.txt"});
    // The two are scratch.iso and the vm folder, which counts once for itself and its disk.img.
    EXPECT_EQ(result.counts.nLeftOut, 2U);
    // Given the same rules, the comparison leaves the marked entries out too, so a copy without
    // them shows no differences.
    EXPECT_EQ(FindDifferences(dir.Path("source"), dir.Path("copy"), SystemCalls(), SystemCalls(), &rules).differences,
              std::vector<CDifference>{})
        << "verify leaves them out too";
    const std::vector<CProfileItem> items = {{dir.Path("source"), dir.Path("copy"), EItemKind::Folder}};
    // Empty rules still apply the nodump rule, and the count sees the marks on the source.
    EXPECT_EQ(CountLeftOut(CExclusionRules{}, items, [] { return false; }), std::optional<std::uint64_t>(2))
        << "the rules editor's count knows the marks";

    // kNoDumpLine on its own switches the nodump rule off, after which everything is copied.
    rules = CExclusionRules::Parse(std::string(CExclusionRules::kNoDumpLine) + "\n");
    ASSERT_TRUE(MirrorWith(dir.Path("source"), dir.Path("copy"), &rules).bSucceeded);
    EXPECT_EQ(FilesBelow(dir.Path("copy")), (std::set<std::string>{"notes.txt", "scratch.iso", "vm/disk.img"}));
}

} // namespace

// The count a rules editor shows is the number a backup of the same tree leaves out: a folder left out
// once, nothing below it.
TEST(LeftOutCountTest, EachRuleSetCountsWhatABackupLeavesOut)
{
    // The tree gives each rule set a different mix: files at the top and deeper, one file taken
    // back by name, a folder with files in it, and a tagged folder.
    const CTempDir dir;
    dir.CreateFile("home/notes.txt", "notes");
    dir.CreateFile("home/a.tmp", "a");
    dir.CreateFile("home/deep/b.tmp", "b");
    dir.CreateFile("home/deep/keep.tmp", "keep");
    dir.CreateFile("home/node_modules/x/1.js", "1");
    dir.CreateFile("home/node_modules/x/2.tmp", "2");
    dir.CreateFile("home/.cache/CACHEDIR.TAG", kCacheTag);
    dir.CreateFile("home/.cache/blob.tmp", "blob");
    const struct
    {
        const char* rules;
        std::uint64_t leftOut;
    } cases[] = {
        {"", 1},                                     // the tagged folder alone
        {"#!no-cachedir-tag\n", 0},
        {"*.tmp\n", 5},             // a.tmp, deep/b.tmp, deep/keep.tmp, node_modules/x/2.tmp, .cache
        {"*.tmp\n!keep.tmp\n", 4},
        {"node_modules/\n*.tmp\n", 5}, // the folder once, nothing below it
        {"/deep/\n#!no-cachedir-tag\n*.tmp\n", 4},   // deep, a.tmp, node_modules/x/2.tmp, .cache/blob.tmp
        {"**/x/**\n", 3},
    };
    for (const auto& c : cases) {
        const CExclusionRules rules = CExclusionRules::Parse(c.rules);
        // The count covers both items, while the backup below mirrors only the folder item; both
        // must give the same number.
        const std::vector<CProfileItem> items = {{dir.Path("home/"), dir.Path("save"), EItemKind::Folder},
                                                 {dir.Path("home/a.tmp"), dir.Path("elsewhere"), EItemKind::File}};
        // The callback asks whether to stop, and false lets the count finish.
        EXPECT_EQ(CountLeftOut(rules, items, [] { return false; }), c.leftOut) << c.rules;
        const CMirrorResult backup = MirrorWith(dir.Path("home"), dir.Path("save"), &rules);
        ASSERT_TRUE(backup.bSucceeded) << c.rules;
        EXPECT_EQ(backup.counts.nLeftOut, c.leftOut) << c.rules;
    }
    const CExclusionRules all = CExclusionRules::Parse("*\n");
    // A callback that always says stop makes the count return nullopt instead of a partial number.
    EXPECT_EQ(CountLeftOut(all, {{dir.Path("home/"), dir.Path("save"), EItemKind::Folder}}, [] { return true; }),
              std::nullopt)
        << "a count stopped says nothing";
}

// The rule that leaves out one entry leaves out that one and no other, whatever its name holds.
TEST(LeftOutCountTest, AnAnchoredRuleLeavesOutItsEntryAloneAndIsAddedOnce)
{
    const struct
    {
        const char* relative;
        bool isFolder;
        const char* rule;
        const char* sibling;
    } cases[] = {
        {"Photos/raw", true, "/Photos/raw/", "old/Photos/raw"},
        {"a.txt", false, "/a.txt", "sub/a.txt"},
        {"star*[1]?.txt", false, "/star\\*\\[1]\\?.txt", "star-[1]x.txt"},
        {"back\\slash ", true, "/back\\\\slash\\ /", "back\\slash"},
        {"#note", false, "/#note", "x/#note"},
    };
    for (const auto& c : cases) {
        // The rule is anchored with a leading slash and marks folders with a trailing one. It
        // escapes *, [, ?, a backslash and a trailing space, while a leading # after the slash
        // needs no escape.
        const std::string rule = AnchoredRuleFor(c.relative, c.isFolder);
        EXPECT_EQ(rule, c.rule);
        std::vector<CExclusionRules::CBadLine> bad;
        const CExclusionRules rules = CExclusionRules::Parse(rule, &bad);
        EXPECT_TRUE(bad.empty()) << rule;
        EXPECT_TRUE(rules.LeavesOut(c.relative, c.isFolder)) << rule;
        // Each sibling differs only in its place or by a character a wildcard would match, so it
        // catches a rule left unanchored or unescaped.
        EXPECT_FALSE(rules.LeavesOut(c.sibling, c.isFolder)) << rule;
    }
    // AddRuleLine appends only a line that is not already present and returns whether it did;
    // RulesTextOf ends every line with a newline.
    std::vector<std::string> lines = RuleLinesOf("*.tmp\n/a/\n");
    EXPECT_FALSE(AddRuleLine(&lines, "/a/"));
    EXPECT_TRUE(AddRuleLine(&lines, "/b/"));
    EXPECT_EQ(RulesTextOf(lines), "*.tmp\n/a/\n/b/\n");
}
