/*
 * Checks the bash completion against real data. The CLI first creates profiles and rules under a
 * temporary home. Then bash sources the completion script, builds COMP_WORDS and COMP_CWORD from a
 * typed line, calls the completion function and prints COMPREPLY. Each case compares the printed
 * offers exactly, so order and escaping count as well as content.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

// The bash completion as bash runs it after a Tab: the words typed so far in COMP_WORDS, the word being
// completed last, and what it offers read back from COMPREPLY, one offer a line.
class CliCompletionTest : public ::testing::Test
{
protected:
    std::map<std::string, std::string> Environment() const
    {
        // The CLI's folder goes first in PATH, so a program the script runs by name resolves to
        // the one under test.
        const std::string cli = ZC_CLI_PATH;
        // The home and XDG folders point into the temporary folder, so commands without --database
        // work on a database there.
        return {{"HOME", m_home.Path()},
                {"XDG_CONFIG_HOME", m_home.Path("config")},
                {"XDG_DATA_HOME", m_home.Path("data")},
                {"PATH", cli.substr(0, cli.rfind('/')) + ":" + std::getenv("PATH")}};
    }

    void Cli(const std::vector<std::string>& args) const
    {
        const CProgramResult result = RunProgram(ZC_CLI_PATH, args, Environment());
        ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    }

    // The offers for the command line typed so far, which ends with the word being completed ("" after a
    // space).
    std::string Offers(const std::string& typed) const
    {
        // read -ra splits the line on spaces. A trailing space adds an empty word, and COMP_CWORD
        // indexes the last word.
        const std::string script = "source '" ZC_COMPLETION_PATH "'\n"
                                   "read -ra COMP_WORDS <<< \"$TYPED\"\n"
                                   "[[ $TYPED == *' ' ]] && COMP_WORDS+=('')\n"
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                   "_zephyrcask_cli\n"
                                   "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        std::map<std::string, std::string> environment = Environment();
        environment["TYPED"] = typed;
        const CProgramResult result = RunProgram("/bin/bash", {"-c", script}, environment);
        EXPECT_EQ(result.nExitCode, 0) << result.strErr;
        // Completion must print nothing to stderr.
        EXPECT_EQ(result.strErr, "");
        return result.strOut;
    }

    CTempDir m_home;
};

TEST_F(CliCompletionTest, OffersCommandsOptionsAndTheProfilesOfTheDatabaseFolder)
{
    Cli({"new", "Work"});
    Cli({"new", "My Letters"});
    Cli({"exclude", "Work", "*.tmp", "/build/"});
    CTempDir other;
    // A second database, whose profile must show only where --database names it.
    Cli({"--database", other.Path(), "new", "Elsewhere"});
    const std::string notes = m_home.CreateFile("docs/notes", "");
    const struct
    {
        std::string typed;
        std::string offers;
    } cases[] = {
        {"zephyrcask-cli sch", "schedule\nschedules\n"},
        {"zephyrcask-cli --", "--database\n--help\n--version\n"},
        {"zephyrcask-cli backup ", "Work\nMy\\ Letters\n"},
        {"zephyrcask-cli verify M", "My\\ Letters\n"},
        {"zephyrcask-cli --database " + other.Path() + " items ", "Elsewhere\n"},
        {"zephyrcask-cli restore --yes W", "Work\n"},
        {"zephyrcask-cli restore --y", "--yes\n"},
        {"zephyrcask-cli backup Work --d", "--dry-run\n"},
        {"zephyrcask-cli restore Work --a", "--allow-empty-source\n--as-of\n"},
        {"zephyrcask-cli restore Work --as-of yesterday " + m_home.Path("docs/n"), notes + "\n"},
        {"zephyrcask-cli restore Work --as-of yesterday --to " + m_home.Path("do"), m_home.Path("docs") + "\n"},
        {"zephyrcask-cli verify Work --v", "--versions\n"},
        {"zephyrcask-cli settings ", "keep-versions\nkeep-all-versions-days\nkeep-daily-versions-months\n"},
        {"zephyrcask-cli settings keep-versions ", "yes\nno\n"},
        {"zephyrcask-cli settings keep-all-versions-days ", "\n"},
        {"zephyrcask-cli schedule Work --weekly S", "Sat\nSun\n"},
        {"zephyrcask-cli exc", "exclude\nexclusions\n"},
        {"zephyrcask-cli exclusions W", "Work\n"},
        {"zephyrcask-cli exclusions Work --c", "--check\n"},
        {"zephyrcask-cli exclusions Work --check " + m_home.Path("docs/n"), notes + "\n"},
        {"zephyrcask-cli include Work ", "\\*.tmp\n/build/\n"}, // the profile's rules, not the built-in one
        {"zephyrcask-cli include Work /", "/build/\n"},
        {"zephyrcask-cli exclude Work ", "\n"},
        {"zephyrcask-cli new ", "\n"},
        {"zephyrcask-cli rename Work ", "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Offers(c.typed), c.offers) << c.typed;
}

} // namespace
