/*
 * Runs the built command-line tool as a child process. It checks the systemd user timer and
 * service written for a schedule, the schedules that are refused, what a scheduled run does once
 * its profile's name has moved, and the note printed for a profile that copies to another machine.
 * Every test starts from a fresh database folder holding a profile named Docs, and from a
 * temporary home that holds the configuration, data and runtime folders. The session bus address
 * there leads nowhere, so units are written under the temporary home but never enabled. Where
 * systemd-analyze is installed, it also verifies the written units.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "store/ArchiveCoding.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

// Where systemd-analyze is, or empty when it is not installed.
std::string SystemdAnalyze()
{
    // command -v prints the path and a newline, or nothing when the program is absent. Only the
    // output is used, so absence yields an empty string.
    std::string path = RunProgram("/bin/sh", {"-c", "command -v systemd-analyze"}).strOut;
    while (!path.empty() && path.back() == '\n')
        path.pop_back();
    return path;
}

class CliScheduleTest : public ::testing::Test
{
protected:
    // Every test starts with the profile Docs in the fresh database.
    CliScheduleTest() { MustRun({"new", "Docs"}); }

    // No user systemd answers in these runs, on CI and on a desktop alike: nothing real is enabled.
    CProgramResult Cli(std::vector<std::string> args) const
    {
        // --database goes before the command, so every run, the scheduled backup included, reads
        // the same temporary database folder.
        args.insert(args.begin(), {"--database", m_db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_home.Path("config")},
                           {"XDG_DATA_HOME", m_home.Path("data")},
                           {"XDG_RUNTIME_DIR", m_home.CreateDir("runtime")},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_home.Path("runtime/no-bus")}});
    }

    void MustRun(const std::vector<std::string>& args) const
    {
        const CProgramResult result = Cli(args);
        ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    }

    std::string UnitFolder() const { return m_home.Path("config/systemd/user/"); }

    // The one timer or service written, by its suffix.
    std::string UnitPath(const std::string& suffix) const
    {
        // The error code keeps a missing unit folder from throwing; the loop then does not run and
        // an empty path is returned.
        std::error_code error;
        // The first entry with the suffix is taken, so there must be only one timer and one
        // service in the folder; directory order is unspecified.
        for (const auto& entry : std::filesystem::directory_iterator(UnitFolder(), error)) {
            if (entry.path().extension() == suffix)
                return entry.path().string();
        }
        return "";
    }

    CTempDir m_db;
    CTempDir m_home;
};

} // namespace

TEST_F(CliScheduleTest, EachFormOfScheduleWritesUnitsThatSystemdAccepts)
{
    const struct
    {
        std::vector<std::string> args;
        std::string strCalendar;
    } cases[] = {
        {{"--daily", "02:30"}, "OnCalendar=*-*-* 02:30:00\n"},
        {{"--daily", "3:00"}, "OnCalendar=*-*-* 03:00:00\n"},
        {{"--weekly", "saturday", "23:05"}, "OnCalendar=Sat *-*-* 23:05:00\n"},
        {{"--hourly"}, "OnCalendar=hourly\n"},
        {{"--on-calendar", "Mon..Fri 18:00"}, "OnCalendar=Mon..Fri 18:00\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"schedule", "Docs"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CProgramResult result = Cli(args);
        // Exit status 8 means the units were written but could not be enabled, which is what the
        // dead session bus causes.
        EXPECT_EQ(result.nExitCode, 8) << "written, but there is no user systemd to enable it: " << result.strErr;
        EXPECT_NE(result.strErr.find("could not be enabled"), std::string::npos) << result.strErr;
        const std::string timer = ReadWholeFile(UnitPath(".timer"));
        const std::string service = ReadWholeFile(UnitPath(".service"));
        EXPECT_NE(timer.find(c.strCalendar), std::string::npos) << timer;
        EXPECT_NE(timer.find("Persistent=true\n"), std::string::npos);
        EXPECT_NE(service.find("IOSchedulingClass=idle\n"), std::string::npos);
        EXPECT_NE(service.find("Nice="), std::string::npos);
        // The service runs the backup by slot and name with --scheduled, with each argument quoted
        // on its own.
        EXPECT_NE(service.find("\"backup\" \"Docs\" \"--slot\" \"0\" \"--scheduled\""), std::string::npos) << service;
        if (SystemdAnalyze().empty())
            continue;
        const CProgramResult verify =
            RunProgram(SystemdAnalyze(), {"verify", UnitPath(".service"), UnitPath(".timer")});
        EXPECT_EQ(verify.nExitCode, 0) << verify.strOut << verify.strErr;
    }
    // The skip comes only after every case has been checked, so the written units are still
    // tested; it only reports that systemd never read them.
    if (SystemdAnalyze().empty())
        GTEST_SKIP() << "systemd-analyze is not installed: the units were written but not verified";
}

TEST_F(CliScheduleTest, SchedulesThatCannotBeReadAreRefusedAndWriteNothing)
{
    // Each line is an unreadable request: no schedule form, an hour of 24, a one-digit minute, a
    // signed minute, an unknown weekday, two forms at once, and a calendar expression with a line
    // break inside it.
    const std::vector<std::vector<std::string>> cases = {
        {"schedule", "Docs"},
        {"schedule", "Docs", "--daily", "24:00"},
        {"schedule", "Docs", "--daily", "7:5"},
        {"schedule", "Docs", "--daily", "12:+5"},
        {"schedule", "Docs", "--weekly", "Someday", "10:00"},
        {"schedule", "Docs", "--daily", "10:00", "--hourly"},
        {"schedule", "Docs", "--on-calendar", "line\nbreak"},
    };
    for (const auto& args : cases) {
        const CProgramResult result = Cli(args);
        // Exit status 2 is a usage error and an unknown profile is 3; neither creates the unit
        // folder.
        EXPECT_EQ(result.nExitCode, 2) << args.back() << ": " << result.strErr;
    }
    EXPECT_EQ(Cli({"schedule", "Nobody", "--hourly"}).nExitCode, 3);
    EXPECT_FALSE(FileExists(UnitFolder()));
}

TEST_F(CliScheduleTest, ARunWhoseProfileIsGoneSaysSoAndUnscheduleRemovesTheUnits)
{
    Cli({"schedule", "Docs", "--daily", "02:30"});
    // Before the rename, the listing must not yet call the profile gone.
    EXPECT_EQ(Cli({"schedules"}).strOut.find("Docs (profile gone)"), std::string::npos);
    // After the rename and the new Docs, the slot and the name written into the units no longer
    // meet in one profile, so the scheduled run exits 3 and says the profile is gone.
    MustRun({"rename", "Docs", "Papers"});
    MustRun({"new", "Docs"});

    const CProgramResult run = Cli({"backup", "Docs", "--slot", "0", "--scheduled"});
    EXPECT_EQ(run.nExitCode, 3);
    EXPECT_NE(run.strErr.find("is gone"), std::string::npos) << run.strErr;
    EXPECT_NE(Cli({"schedules"}).strOut.find("Docs (profile gone)"), std::string::npos);

    const CProgramResult removed = Cli({"unschedule", "Docs"});
    EXPECT_EQ(removed.nExitCode, 0) << removed.strErr;
    // Both units are removed, leaving the folder empty; a second unschedule finds nothing to
    // remove and exits 3.
    EXPECT_EQ(ListFolder(UnitFolder()), "");
    EXPECT_EQ(Cli({"unschedule", "Docs"}).nExitCode, 3);
}

// A profile that copies to another machine is scheduled with a note of what a run that asks nothing needs.
TEST_F(CliScheduleTest, AProfileCopyingToAnotherMachineIsScheduledWithANoteOfWhatItNeeds)
{
    std::string items;
    // The profile file is written by hand as an item count followed by a source and a destination;
    // the destination has the host:path form of another machine.
    PutArchiveInt(&items, 1);
    PutArchiveString(&items, m_home.CreateDir("docs"));
    PutArchiveString(&items, "nas:/backups/docs");
    m_db.CreateFile("ZCprofile0.dat", items);
    const CProgramResult result = Cli({"schedule", "Docs", "--daily", "02:30"});
    // The note is looked for on standard output, not on the error stream.
    EXPECT_NE(result.strOut.find("Note: Docs copies to another machine. A scheduled run asks nothing: ssh must log in "
                                 "there with a key it can use on its own"),
              std::string::npos)
        << result.strOut;
}
