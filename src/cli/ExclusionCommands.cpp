/*
 * Implements the three commands on a profile's exclusion rules. exclude and include both edit the
 * rule lines through ChangeRules, which finds the profile, takes the database folder's lock, loads
 * the lines, lets the command change them and saves them only if the change succeeded. exclusions
 * only reads the rules without taking the lock: it lists them, or with --check finds the item
 * holding a path and explains the verdict JudgeEntry gives for it.
 */
#include "cli/ExclusionCommands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "cli/CCliDatabase.h"
#include "cli/ExitCodes.h"
#include "cli/FolderLock.h"
#include "cli/ItemEntries.h"
#include "cli/SavedItems.h"
#include "engine/ExclusionVerdict.h"
#include "engine/RuleLines.h"
#include "platform/Paths.h"
#include "platform/CInstanceLock.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ExclusionFile.h"

namespace {

// Changes the rules of the profile named name with change (given its lines; returns kExitOk or the code
// once err was told why nothing is changed), holding the database folder's lock.
template <class Change>
int ChangeRules(CCliDatabase& data, const std::string& name, std::ostream& err, Change change)
{
    CZephyrcaskDoc& doc = data.Doc();
    // The profile is looked up before the lock is taken, so an unknown name is reported without
    // locking the folder.
    const int slot = FindProfileByName(doc, name, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    // The lock lives until the function returns, covering both the load and the save.
    const CInstanceLock lock(doc.m_strDatabaseFolder);
    if (const int code = RefuseUnlessHeld(lock, data, err); code != kExitOk)
        return code;
    try {
        std::vector<std::string> lines = RuleLinesOf(LoadExclusionText(doc, slot));
        // A change that refuses returns before the save, so the rules file is left as it was.
        if (const int code = change(lines); code != kExitOk)
            return code;
        SaveExclusionText(doc, slot, RulesTextOf(lines));
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    return kExitOk;
}

} // namespace

CExcludeCommand::CExcludeCommand() : CCommand("exclude", "Leave files or folders out of a profile's items: exclude NAME PATTERN...") {}

void CExcludeCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("PATTERN", m_patterns, "a rule as .gitignore has them: *.tmp, node_modules/, /Photos/raw, !keep.tmp")
        ->required();
}

int CExcludeCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    // Every pattern is checked before ChangeRules, so one bad pattern refuses the whole command
    // without taking the lock or touching the file.
    for (const std::string& pattern : m_patterns) {
        std::string why;
        // An empty parse means the pattern is blank, a comment, or invalid with why saying how.
        if (CIgnorePattern::Parse(pattern, &why).IsEmpty()) {
            err << "zephyrcask-cli: \"" << pattern << "\" is no rule: "
                << (why.empty() ? std::string("it is blank or a comment") : why) << "; nothing was changed\n";
            return kExitUsage;
        }
    }
    return ChangeRules(data, m_strProfile, err, [this](std::vector<std::string>& lines) {
        for (const std::string& pattern : m_patterns)
            AddRuleLine(&lines, pattern);
        return kExitOk;
    });
}

CIncludeCommand::CIncludeCommand() : CCommand("include", "Take exclusion rules away again: include NAME PATTERN...") {}

void CIncludeCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("PATTERN", m_patterns, "a rule as exclusions lists it")->required();
}

int CIncludeCommand::Run(CCliDatabase& data, std::ostream& /*out*/, std::ostream& err)
{
    return ChangeRules(data, m_strProfile, err, [this, &err](std::vector<std::string>& lines) {
        for (const std::string& pattern : m_patterns) {
            // Removes every line exactly equal to the pattern. When none matches, the command
            // returns before the save, so removals already made for earlier patterns are dropped
            // as well.
            if (std::erase(lines, pattern) == 0) {
                err << "zephyrcask-cli: " << m_strProfile << " has no rule \"" << pattern
                    << "\"; see its rules with: zephyrcask-cli exclusions \"" << m_strProfile
                    << "\"; nothing was changed\n";
                return kExitUsage;
            }
        }
        return kExitOk;
    });
}

CExclusionsCommand::CExclusionsCommand()
    : CCommand("exclusions", "List what a profile leaves out of its items, or say which rule decides a path")
{
}

void CExclusionsCommand::DeclareOptions(CLI::App& command)
{
    DeclareProfileName(command, m_strProfile);
    command.add_option("--check", m_optCheck, "an original file or folder: say whether it is copied, and why");
}

int CExclusionsCommand::Run(CCliDatabase& data, std::ostream& out, std::ostream& err)
{
    CZephyrcaskDoc& doc = data.Doc();
    const int slot = FindProfileByName(doc, m_strProfile, err);
    if (slot < 0)
        return kExitNoSuchProfile;
    std::string text;
    try {
        // Read only, so no lock is taken.
        text = LoadExclusionText(doc, slot);
    } catch (const CDataFileError& error) {
        doc.ReportDataFileError(error);
        return kExitDataFileError;
    }
    // The parsed rules decide the verdict, while lines is kept to quote a rule by number.
    const CExclusionRules rules = CExclusionRules::Parse(text);
    const std::vector<std::string> lines = RuleLinesOf(text);
    if (!m_optCheck) {
        for (const std::string& line : lines)
            out << line << '\n';
        out << "(built in) folders holding a CACHEDIR.TAG: " << (rules.bCacheDirTags ? "left out" : "copied") << '\n'
            << "(built in) entries marked nodump (chattr +d): " << (rules.bNoDump ? "left out" : "copied") << '\n';
        return kExitOk;
    }
    std::vector<CProfileItem> items;
    // Only --check needs the items, to find which one holds the path.
    if (const int code = LoadSavedItems(doc, slot, items); code != kExitOk)
        return code;
    std::vector<CItemEntry> entries;
    // One path is given, so on success entries holds exactly one entry.
    if (const int code = FindItemEntries(items, {*m_optCheck}, m_strProfile, &entries, err); code != kExitOk)
        return code;
    const CItemEntry& entry = entries.front();
    const CExclusionVerdict verdict = JudgeEntry(rules, entry.item.strFrom, entry.strBelow);
    const auto ruleText = [&lines](int line) { return "line " + std::to_string(line) + ": " + lines[static_cast<std::size_t>(line - 1)]; };
    out << entry.Original() << ": " << (verdict.bLeftOut ? "left out" : "copied");
    // A non-empty strFolder names, below the item's original, the folder that decided and is left
    // out.
    if (!verdict.strFolder.empty())
        out << ", as its folder " << JoinPath(entry.item.strFrom, verdict.strFolder) << " is left out";
    // Reasons are tried in this order: cache tag, nodump, a rule line, then no rule at all. A
    // left-out verdict without any of these gets no reason.
    if (verdict.bCacheTag)
        out << " (" << (verdict.strFolder.empty() ? "it holds" : "that folder holds") << " a CACHEDIR.TAG)";
    else if (verdict.bNoDump)
        out << " (" << (verdict.strFolder.empty() ? "it is" : "that folder is") << " marked nodump)";
    else if (verdict.nLine > 0)
        out << (verdict.bLeftOut ? " by " : ", taken back by ") << ruleText(verdict.nLine);
    else if (!verdict.bLeftOut)
        out << (entry.strBelow.empty() ? ": an item itself is never left out" : ": no rule names it");
    out << '\n';
    return kExitOk;
}
