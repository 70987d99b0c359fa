/*
 * Runs the built command-line tool against database folders written byte by byte, without the
 * project's writer. It checks the listings of profiles, items and the log as JSON and as columns,
 * the first-run setup, and the exit codes and messages. The string helpers build each
 * length-prefixed string form. Record joins a name, six date fields and a comment into one
 * catalogue entry. WriteForeignDatabase uses them to write a twenty-slot catalogue and a two-entry
 * log. Each run points its configuration and data folders into a temporary home.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/ArchiveCoding.h"
#include "support/Bytes.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"
#include "ZephyrcaskProject.h"

namespace {

// The catalogue and log bytes below are put together by hand, as another program would write them,
// so that the tool is checked against the format rather than against our own writer.
std::string Int(std::int32_t value)
{
    std::string bytes;
    PutArchiveInt(&bytes, value);
    return bytes;
}

std::string Str(const std::string& text)
{
    // One length byte, then the text; the cast keeps only the low byte of the size, so texts must
    // be shorter than 256 bytes.
    return static_cast<char>(text.size()) + text;
}

std::string SixteenBitStr(const std::string& text)
{
    // A 0xFF marker, then two length bytes: the first holds the size and the second is always
    // zero, so here too texts must be shorter than 256 bytes.
    return "\xFF" + std::string{static_cast<char>(text.size()), 0} + text;
}

std::string ThirtyTwoBitStr(const std::string& text)
{
    // Three 0xFF bytes, then the length as a full Int, then the text.
    return "\xFF\xFF\xFF" + Int(static_cast<std::int32_t>(text.size())) + text;
}

std::string WideStr(const std::string& ascii)
{
    std::string units;
    for (const char c : ascii)
        units += std::string{c, 0};
    // Each ASCII character becomes a two-byte unit whose second byte is zero. The single count
    // byte after the marker holds the number of characters, not bytes: "wide" gives a count of 4
    // followed by eight bytes of units.
    return "\xFF\xFE\xFF" + std::string(1, static_cast<char>(ascii.size())) + units;
}

std::string Record(const std::string& encodedName, int month, int day, int year, int hour, int minute, int second,
                   const std::string& encodedComment)
{
    // The fields of a catalogue entry come in this order: name, month, day, year, hour, minute,
    // second, comment.
    return encodedName + Int(month) + Int(day) + Int(year) + Int(hour) + Int(minute) + Int(second) + encodedComment;
}

class CliTest : public ::testing::Test
{
protected:
    CProgramResult Cli(std::vector<std::string> args) const
    {
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_home.Path("config")}, {"XDG_DATA_HOME", m_home.Path("data")}});
    }

    // A database folder written by another program: four profiles with names in every string form.
    std::string WriteForeignDatabase() const
    {
        // Slots 0 to 4 take the five named profiles in this order. Work and Mail share a creation
        // time, so their listing order can only come from their slots.
        std::string catalogue = Record(Str("Work"), 12, 3, 1999, 14, 5, 9, Str("daily"));
        catalogue += Record(SixteenBitStr("Photos"), 1, 2, 1998, 0, 0, 0, ThirtyTwoBitStr("raw files"));
        catalogue += Record(ThirtyTwoBitStr("Mail"), 12, 3, 1999, 14, 5, 9, WideStr("wide"));
        catalogue += Record(WideStr("Music"), 6, 30, 2001, 23, 59, 1, Str(""));
        // A Latin-1 byte is not valid UTF-8, so the JSON listings show a replacement character and
        // add the raw bytes in base64.
        catalogue += Record(Str("Caf\xE9"), 6, 30, 2002, 1, 2, 3, Str("not UTF-8"));
        // Slots 5 to 19 are empty entries that fill the catalogue to twenty; no listing shows
        // them.
        for (int slot = 5; slot < 20; ++slot)
            catalogue += Record(Str(""), 0, 0, 0, 0, 0, 0, Str(""));
        m_db.CreateFile("Zephyrcask10.dat", catalogue);

        // The log is an entry count followed by five strings per entry (type, time, profile,
        // files, folders), and each string may use any of the forms.
        std::string log = Int(2);
        log += Str("B") + Str("3/7/1999 9:5:9") + SixteenBitStr("Work") + Str("1") + Str("0");
        log += WideStr("R") + ThirtyTwoBitStr("1/1/2000 0:0:7") + WideStr("Mail") + Str("12") + Str("3");
        m_db.CreateFile("ZCLog.dat", log);
        return m_db.Path();
    }

    CTempDir m_home;
    CTempDir m_db;
};

} // namespace

TEST_F(CliTest, FirstRunSetsUpTheDataFilesLikeTheWindow)
{
    const CProgramResult folder = Cli({"folder"});
    EXPECT_EQ(folder.nExitCode, 0) << folder.strErr;
    // The folder command prints the data folder with a trailing slash; the first run also creates
    // an empty log there and the path file under the configuration folder.
    EXPECT_EQ(folder.strOut, m_home.Path("data/zephyrcask/") + "\n");
    EXPECT_EQ(Hex(ReadWholeFile(m_home.Path("data/zephyrcask/ZCLog.dat"))), "00 00 00 00");
    EXPECT_TRUE(FileExists(m_home.Path("config/zephyrcask/ZCPath.dat")));

    const CProgramResult profiles = Cli({"profiles", "--json"});
    EXPECT_EQ(profiles.nExitCode, 0) << profiles.strErr;
    // With no catalogue yet, the JSON list is empty and the error stream stays silent.
    EXPECT_EQ(profiles.strOut, "[]\n");
    EXPECT_EQ(profiles.strErr, "");
}

TEST_F(CliTest, ProfilesFromAnotherWriterAsJsonInCreationOrder)
{
    const CProgramResult result = Cli({"--database", WriteForeignDatabase(), "profiles", "--json"});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    // Profiles are sorted oldest first by creation time. Work and Mail have the same time and come
    // in slot order, 0 before 2.
    EXPECT_EQ(nlohmann::json::parse(result.strOut), nlohmann::json::parse(R"([
        {"slot": 1, "name": "Photos", "created": "1/2/1998 0:0:0", "comment": "raw files"},
        {"slot": 0, "name": "Work", "created": "12/3/1999 14:5:9", "comment": "daily"},
        {"slot": 2, "name": "Mail", "created": "12/3/1999 14:5:9", "comment": "wide"},
        {"slot": 3, "name": "Music", "created": "6/30/2001 23:59:1", "comment": ""},
        {"slot": 4, "name": "Caf\ufffd", "name_base64": "Q2Fm6Q==", "created": "6/30/2002 1:2:3",
         "comment": "not UTF-8"}
    ])"));
    EXPECT_FALSE(FileExists(m_home.Path("config"))) << "a named folder leaves the path file alone";
}

TEST_F(CliTest, LogFromAnotherWriterAsJsonAndAsColumns)
{
    const std::string folder = WriteForeignDatabase();
    const CProgramResult json = Cli({"--database", folder, "log", "--json"});
    ASSERT_EQ(json.nExitCode, 0) << json.strErr;
    EXPECT_EQ(nlohmann::json::parse(json.strOut), nlohmann::json::parse(R"([
        {"type": "B", "time": "3/7/1999 9:5:9", "profile": "Work", "files": "1", "folders": "0"},
        {"type": "R", "time": "1/1/2000 0:0:7", "profile": "Mail", "files": "12", "folders": "3"}
    ])"));

    const CProgramResult text = Cli({"--database", folder, "log"});
    ASSERT_EQ(text.nExitCode, 0) << text.strErr;
    // Each column but the last is padded to its longest entry, header included, plus two spaces:
    // the times are 14 characters, so the date column is 16 wide.
    EXPECT_EQ(text.strOut, "TYPE  DATE/TIME       PROFILE  FILES  FOLDERS\n"
                           "B     3/7/1999 9:5:9  Work     1      0\n"
                           "R     1/1/2000 0:0:7  Mail     12     3\n");
}

TEST_F(CliTest, ItemsOfTheLowestSlotWithTheNameAndTheirKindsFromDisk)
{
    const std::string folder = WriteForeignDatabase();
    const std::string letters = m_db.CreateDir("Letters");
    // Work is in slot 0, so its items come from ZCprofile0.dat: a count of three, then a source
    // and a destination for each.
    m_db.CreateFile("ZCprofile0.dat", Int(3) + Str(letters) + Str("/save/Letters") + Str(m_db.Path("gone")) +
                                          Str("/save/gone") + Str("/tmp/na\xFFme") + Str("/save/na\xFFme"));
    const CProgramResult result = Cli({"--database", folder, "items", "Work", "--json"});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    // The kind is read from the disk at listing time. The existing folder shows as a folder, while
    // the missing path and the path with a raw 0xFF byte, neither of them created, show as files.
    EXPECT_EQ(nlohmann::json::parse(result.strOut), nlohmann::json::parse(R"([
        {"from": ")" + letters + R"(", "to": "/save/Letters", "kind": "folder"},
        {"from": ")" + m_db.Path("gone") + R"(", "to": "/save/gone", "kind": "file"},
        {"from": "/tmp/na\ufffdme", "from_base64": "L3RtcC9uYf9tZQ==", "to": "/save/na\ufffdme",
         "to_base64": "L3NhdmUvbmH/bWU=", "kind": "file"}
    ])"));
}

TEST_F(CliTest, ProfilesAsAlignedColumns)
{
    const CProgramResult result = Cli({"--database", WriteForeignDatabase(), "profiles"});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    // Widths are counted in bytes, so the one-byte \xE9 in the last name takes one column, and the
    // raw byte is written unchanged.
    EXPECT_EQ(result.strOut, "SLOT  CREATED            NAME    COMMENT\n"
                             "1     1/2/1998 0:0:0     Photos  raw files\n"
                             "0     12/3/1999 14:5:9   Work    daily\n"
                             "2     12/3/1999 14:5:9   Mail    wide\n"
                             "3     6/30/2001 23:59:1  Music   \n"
                             "4     6/30/2002 1:2:3    Caf\xE9    not UTF-8\n");
}

TEST_F(CliTest, ProfileNamesAloneOneALineInTheSameOrder)
{
    const CProgramResult result = Cli({"--database", WriteForeignDatabase(), "profiles", "--names"});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr;
    // Plain output writes the raw name bytes; only the JSON output replaces them.
    EXPECT_EQ(result.strOut, "Photos\nWork\nMail\nMusic\nCaf\xE9\n");
}

TEST_F(CliTest, VersionIsTheProjectVersion)
{
    const CProgramResult result = Cli({"--version"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.strOut, std::string("zephyrcask-cli ") + kZephyrcaskVersion + "\n");
    EXPECT_FALSE(FileExists(m_home.Path("data"))) << "asking the version sets nothing up";
}

TEST_F(CliTest, ExitCodesAndMessages)
{
    const std::string folder = WriteForeignDatabase();
    // empty is a database folder with no files in it; broken has a folder where the catalogue file
    // should be.
    CTempDir empty;
    CTempDir broken;
    broken.CreateDir("Zephyrcask10.dat");
    // Exit status 3 is an unknown profile, the empty name included. Status 4 is a data file that
    // cannot be read: Photos has no ZCprofile1.dat, the folder is absent, the catalogue is a
    // folder, or the log is missing. A folder without a catalogue lists no profiles and exits 0.
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"--database", folder, "items", "Nobody"}, 3, "zephyrcask-cli: no profile is named \"Nobody\"\n"},
        {{"--database", folder, "items", ""}, 3, "zephyrcask-cli: no profile is named \"\"\n"},
        {{"--database", folder, "items", "Photos"},
         4,
         "zephyrcask-cli: cannot read the profile's definition file in the database folder\n"},
        {{"--database", m_db.Path("absent"), "profiles"},
         4,
         "zephyrcask-cli: " + m_db.Path("absent") + " was not found.\n"},
        {{"--database", broken.Path(), "profiles"},
         4,
         "zephyrcask-cli: cannot read the profiles' catalogue Zephyrcask10.dat in the database folder\n"},
        {{"--database", empty.Path(), "log"}, 4, "zephyrcask-cli: cannot read the log file ZCLog.dat in the database folder\n"},
        {{"--database", empty.Path(), "profiles"}, 0, ""},
    };
    for (const auto& c : cases) {
        const CProgramResult result = Cli(c.args);
        EXPECT_EQ(result.nExitCode, c.exitCode) << c.args.back();
        EXPECT_EQ(result.strErr, c.err) << c.args.back();
    }
    // Each of these is a usage error with status 2: no command, an unknown command, an unknown
    // option, a command without its profile, and --database without a folder.
    for (const std::vector<std::string>& usage :
         std::vector<std::vector<std::string>>{{}, {"unknown"}, {"profiles", "--bogus"}, {"items"}, {"--database"}}) {
        EXPECT_EQ(Cli(usage).nExitCode, 2) << ::testing::PrintToString(usage);
    }
    EXPECT_EQ(Cli({"bogus", "Docs"}).strErr, "zephyrcask-cli: unknown command \"bogus\"; see zephyrcask-cli --help\n");
    // The help text must state the exit statuses and point to the manual page.
    const std::string help = Cli({"--help"}).strOut;
    EXPECT_NE(help.find("Exit status: 0 done; 1 not every item copied"), std::string::npos) << help;
    EXPECT_NE(help.find("man zephyrcask-cli"), std::string::npos) << help;
    EXPECT_EQ(Cli({"--help"}).nExitCode, 0);
}

TEST_F(CliTest, DatabaseFolderThatCannotBeOpenedIsADataFileErrorNotInUse)
{
    // The path file, written with the archive's own string coding, points at a database folder
    // that does not exist.
    const std::string unplugged = m_home.Path("media/usb/zephyrcask/");
    std::string pathFile;
    PutArchiveString(&pathFile, unplugged);
    m_home.CreateFile("config/zephyrcask/ZCPath.dat", pathFile);
    const std::string message = "zephyrcask-cli: Zephyrcask cannot open its database folder:\n" + unplugged +
                                " was not found.\nNothing was read from it. Give another one with --database DIR.\n";
    // Every command that reads the database, backup included, gives the same message and status 4,
    // and none of them creates the missing folder.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"profiles"}, {"log"}, {"backup", "Docs"}}) {
        const CProgramResult result = Cli(args);
        EXPECT_EQ(result.nExitCode, 4) << args[0];
        EXPECT_EQ(result.strErr, message) << args[0];
    }
    EXPECT_FALSE(FileExists(m_home.Path("media")));
}

TEST_F(CliTest, ProfileFileCutShortIsADataFileError)
{
    const std::string folder = WriteForeignDatabase();
    // The count says two items, which takes four strings, but only three follow, so reading the
    // second item's destination runs past the end of the file.
    m_db.CreateFile("ZCprofile0.dat", Int(2) + Str("/a") + Str("/b") + Str("/c"));
    const CProgramResult result = Cli({"--database", folder, "items", "Work"});
    EXPECT_EQ(result.nExitCode, 4);
    // The read error's own message is passed through, with status 4 for a data file error.
    EXPECT_EQ(result.strErr, "zephyrcask-cli: An attempt was made to access an unnamed file past its end.\n");
}
