/*
 * Checks the desktop notifications a scheduled backup sends. Each run happens inside its own D-Bus
 * session, alongside a listener program that writes what it is sent to a file. The fixture creates
 * a profile Docs with one file to back up. An instance lock held on the database folder makes a
 * run fail in the way a window open on it would. A last test checks that same failure when no
 * session bus can be reached.
 */
#include <gtest/gtest.h>

#include "platform/CInstanceLock.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

std::string Which(const std::string& program)
{
    // command -v prints the program's path, or nothing when it is not found, so an empty result
    // means it is not installed.
    std::string path = RunProgram("/bin/sh", {"-c", "command -v " + program}).strOut;
    while (!path.empty() && path.back() == '\n')
        path.pop_back();
    return path;
}

class CliNotificationTest : public ::testing::Test
{
protected:
    CliNotificationTest()
    {
        m_files.CreateFile("report.txt", "r");
        m_files.CreateDir("save");
        m_db.CreateFile("ZCLog.dat", std::string(4, '\0'));
        // Exit codes are not checked here; a failed setup shows in the tests' own results.
        Cli({"new", "Docs"});
        Cli({"add", "Docs", m_files.Path("report.txt"), m_files.Path("save")});
    }

    CProgramResult Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--database", m_db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")}});
    }

    // Runs the command on a private session bus on which the listener shows notifications; gives what the
    // listener was sent and the command's exit code.
    std::pair<std::string, int> OnPrivateBus(std::vector<std::string> args) const
    {
        // The command line goes after the script and its three fixed arguments.
        args.insert(args.begin(), {ZC_CLI_PATH, "--database", m_db.Path()});
        // Inside sh -c, $0 is the listener, $1 the file it creates when ready and $2 the file it
        // writes to; the script waits for the ready file unless the listener exits first, then
        // drops those two with shift 2 so "$@" is the command, runs it, stops the listener and
        // exits with the command's code.
        std::vector<std::string> script = {
            "-c",
            // The call to the listener returns once it has printed, so it may end with the command.
            "rm -f \"$1\"; \"$0\" \"$1\" 30 > \"$2\" & listener=$!; "
            "while [ ! -e \"$1\" ] && kill -0 $listener 2>/dev/null; do sleep 0.05; done; shift 2; \"$@\"; code=$?; "
            "kill $listener; exit $code",
            ZC_NOTIFICATION_LISTENER_PATH, m_files.Path("ready"), m_files.Path("shown")};
        script.insert(script.end(), args.begin(), args.end());
        // Inserted at the front last, so dbus-run-session is handed -- and then /bin/sh with
        // everything built above.
        script.insert(script.begin(), {"--", "/bin/sh"});
        const CProgramResult result =
            RunProgram(Which("dbus-run-session"), script,
                       {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")}});
        // shown is read after the session has ended, so it holds everything the listener wrote.
        return {ReadWholeFile(m_files.Path("shown")), result.nExitCode};
    }

    CTempDir m_db;
    CTempDir m_files;
};

} // namespace

TEST_F(CliNotificationTest, AScheduledRunThatGoesWrongIsShownOnTheDesktopAndAWholeOneOnlyWhenAsked)
{
    if (Which("dbus-run-session").empty())
        GTEST_SKIP() << "dbus-run-session is not installed: no private session bus to listen on";
    {
        // The lock lives only in this block, so the cases below run without it.
        const CInstanceLock window(m_db.Path());
        ASSERT_TRUE(window.IsHeld());
        const auto [shown, code] = OnPrivateBus({"backup", "Docs", "--slot", "0", "--scheduled"});
        EXPECT_EQ(code, 6);
        EXPECT_EQ(shown, "Backup of Docs failed\nZephyrcask was open on the database folder: nothing was copied. "
                         "Close the window; the next scheduled run will copy.\nThe run's lines are in the journal: "
                         "journalctl --user -u 'zephyrcask-backup-*'\n");
    }
    const struct
    {
        std::vector<std::string> args;
        int nExitCode;
        std::string strShown; // the start of what the listener was sent
    } cases[] = {
        {{"backup", "Gone", "--slot", "0", "--scheduled"}, 3, "Backup of Gone failed\nThe profile is gone"},
        {{"backup", "Docs", "--slot", "0", "--scheduled"}, 0, ""},
        {{"backup", "Docs", "--slot", "0", "--scheduled", "--notify"},
         0,
         "Backup of Docs done\nEvery item was copied."},
        {{"backup", "Docs"}, 0, ""},
    };
    for (const auto& c : cases) {
        const auto [shown, code] = OnPrivateBus(c.args);
        EXPECT_EQ(code, c.nExitCode) << c.args[1];
        // Only the start of what was sent is compared, so an empty expectation is then checked as
        // an exact match.
        EXPECT_EQ(shown.substr(0, c.strShown.size()), c.strShown) << c.args[1];
        if (c.strShown.empty()) {
            EXPECT_EQ(shown, "") << c.args[1];
        }
    }
}

TEST_F(CliNotificationTest, WithoutASessionBusAFailedScheduledRunEndsAsBeforeWithItsLines)
{
    const CInstanceLock window(m_db.Path());
    ASSERT_TRUE(window.IsHeld());
    // The bus address names a socket that does not exist and XDG_RUNTIME_DIR points at the
    // temporary folder itself, so no session bus can be found.
    const CProgramResult result = RunProgram(
        ZC_CLI_PATH, {"--database", m_db.Path(), "backup", "Docs", "--slot", "0", "--scheduled"},
        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_files.Path("no-bus")}, {"XDG_RUNTIME_DIR", m_files.Path("")}});
    EXPECT_EQ(result.nExitCode, 6);
    // Without a bus the run still ends with code 6 and says on stderr that the database is in use.
    EXPECT_NE(result.strErr.find("is in use by another Zephyrcask"), std::string::npos) << result.strErr;
}
