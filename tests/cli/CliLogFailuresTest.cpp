/*
 * Checks how failed runs appear in the command line's log listing. The fixture builds a document
 * on a temporary database folder with a scripted message box and a fixed clock. It then records
 * runs through CCliRunHost as a command would, so the separately started program lists what a real
 * run leaves. An item with failures marks its run FAILED in the text listing, with the item and
 * its problems indented beneath, and appears under "failures" in the JSON one. A damaged failures
 * file is reported, but the listing still goes on.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CCliRunHost.h"
#include "store/ArchiveCoding.h"
#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ProfileFile.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

using CFailures = std::vector<CItemFailure>;

class CliLogFailuresTest : public ::testing::Test
{
protected:
    CliLogFailuresTest() : m_doc(m_messages, m_clock, {})
    {
        m_db.CreateFile("ZCLog.dat", std::string(4, '\0'));
        // Profile 0 is named Docs and is the opened one; the last-run counts of "0" are what each
        // recorded row shows under FILES and FOLDERS.
        m_doc.m_strDatabaseFolder = m_db.Path();
        m_doc.m_strProfileName[0] = "Docs";
        m_doc.m_nOpenedProfile = 0;
        m_doc.m_strLastRunFiles = "0";
        m_doc.m_strLastRunFolders = "0";
    }

    // Runs that ended with these failures, each handed to the command line's host as the engine hands
    // them, a second apart; then the log saved as the command saves it.
    void RecordRuns(const std::vector<std::pair<ERunKind, CFailures>>& runs)
    {
        CBackupLog log;
        log.LoadLog(m_doc);
        const std::vector<CProfileItem> rows;
        const CRunOptions options;
        std::ostringstream out;
        // The host gets no profile rows and default options, and both of its streams go to out;
        // only its logging is used here.
        CCliRunHost host(rows, options, m_doc, log, out, out);
        int second = 0;
        for (const auto& [kind, failures] : runs) {
            // Each run is one second later, so the rows read 8:0:0, 8:0:1 and so on, in the order
            // given.
            m_clock.Set({2026, 12, 13, 8, 0, second++});
            host.AppendLogRecord(kind, failures);
        }
        log.SaveLog(m_doc);
        // Recording must print nothing on either stream and show no message.
        EXPECT_EQ(out.str(), "");
        EXPECT_TRUE(m_messages.Shown().empty());
    }

    CProgramResult Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--database", m_db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_home.Path("config")}, {"XDG_DATA_HOME", m_home.Path("data")}});
    }

    CTempDir m_db;
    CTempDir m_home;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    // Declared after m_messages and m_clock so that both are constructed before the document that
    // is handed them.
    CZephyrcaskDoc m_doc;
};

} // namespace

TEST_F(CliLogFailuresTest, FailedRunIsMarkedWithItsItemsUnderItAndInJson)
{
    // The second run has two failed items, one holding a tab and one ending in the lone byte 0xE9,
    // which is not valid UTF-8; the third has an item with no problems, which still marks its run
    // FAILED.
    RecordRuns({{ERunKind::Backup, {}},
                {ERunKind::Backup,
                 {{"/home/ann/Pho\ttos", {"Cannot find /home/ann/Pho\ttos ! File not saved."}},
                  {"/home/ann/caf\xE9", {"Disk full while accessing /media/stick/caf\xE9.", "second problem"}}}},
                {ERunKind::Restore, {{"/media/stick/Docs", {}}}},
                {ERunKind::Restore, {}}});

    const CProgramResult text = Cli({"log"});
    EXPECT_EQ(text.nExitCode, 0) << text.strErr;
    EXPECT_EQ(text.strErr, "");
    // The text listing writes a tab in a name as \t but passes the 0xE9 byte through unchanged.
    EXPECT_EQ(text.strOut, "TYPE  DATE/TIME         PROFILE  FILES  FOLDERS  RESULT\n"
                           "B     12/13/2026 8:0:0  Docs     0      0\n"
                           "B     12/13/2026 8:0:1  Docs     0      0        FAILED\n"
                           "    /home/ann/Pho\\ttos\n"
                           "        Cannot find /home/ann/Pho\\ttos ! File not saved.\n"
                           "    /home/ann/caf\xE9\n"
                           "        Disk full while accessing /media/stick/caf\xE9.\n"
                           "        second problem\n"
                           "R     12/13/2026 8:0:2  Docs     0      0        FAILED\n"
                           "    /media/stick/Docs\n"
                           "R     12/13/2026 8:0:3  Docs     0      0\n");

    const CProgramResult json = Cli({"log", "--json"});
    ASSERT_EQ(json.nExitCode, 0) << json.strErr;
    // In JSON the tab is an ordinary escape, while the invalid byte becomes U+FFFD in the text and
    // its exact bytes go in the _base64 twin; runs without failures have no failures key at all.
    EXPECT_EQ(nlohmann::json::parse(json.strOut), nlohmann::json::parse(R"([
        {"type": "B", "time": "12/13/2026 8:0:0", "profile": "Docs", "files": "0", "folders": "0"},
        {"type": "B", "time": "12/13/2026 8:0:1", "profile": "Docs", "files": "0", "folders": "0", "failures": [
            {"item": "/home/ann/Pho\ttos", "problems": [{"text": "Cannot find /home/ann/Pho\ttos ! File not saved."}]},
            {"item": "/home/ann/caf\ufffd", "item_base64": "L2hvbWUvYW5uL2NhZuk=", "problems": [
                {"text": "Disk full while accessing /media/stick/caf\ufffd.",
                 "text_base64": "RGlzayBmdWxsIHdoaWxlIGFjY2Vzc2luZyAvbWVkaWEvc3RpY2svY2Fm6S4="},
                {"text": "second problem"}]}]},
        {"type": "R", "time": "12/13/2026 8:0:2", "profile": "Docs", "files": "0", "folders": "0", "failures": [
            {"item": "/media/stick/Docs", "problems": []}]},
        {"type": "R", "time": "12/13/2026 8:0:3", "profile": "Docs", "files": "0", "folders": "0"}
    ])"));
}

TEST_F(CliLogFailuresTest, DamagedFailuresFileIsSaidAndTheLogIsListedAllTheSame)
{
    RecordRuns({{ERunKind::Backup, {{"/a", {"pa"}}}}, {ERunKind::Backup, {{"/b", {"pb"}}}}});
    // The file's fifth line, the second run, has "one" where a number belongs, so that run's
    // failures cannot be read, while the first run, on the lines before it, still is.
    m_db.CreateFile("ZCLogFailures.txt", "ZCLogFailures 1\n"
                                         "run\tB\t12/13/2026 8:0:0\tDocs\t1\nitem\t/a\nproblem\tpa\n"
                                         "run\tB\t12/13/2026 8:0:1\tDocs\tone\nitem\t/b\n");
    const CProgramResult text = Cli({"log"});
    // A damaged failures file still ends with exit code 0 and the full listing; only the failures
    // that could be read are shown.
    EXPECT_EQ(text.nExitCode, 0) << text.strErr;
    EXPECT_EQ(text.strErr, "zephyrcask-cli: Line 5 of " + m_db.Path("ZCLogFailures.txt") +
                               " is damaged: some failed items of the log's runs could not be read from it. It "
                               "will be kept as it is, under another name, before it is next written.\n");
    EXPECT_EQ(text.strOut, "TYPE  DATE/TIME         PROFILE  FILES  FOLDERS  RESULT\n"
                           "B     12/13/2026 8:0:0  Docs     0      0        FAILED\n"
                           "    /a\n"
                           "        pa\n"
                           "B     12/13/2026 8:0:1  Docs     0      0\n");
}

TEST_F(CliLogFailuresTest, BackupWithAMissingItemIsLoggedAsFailedWithIt)
{
    const std::string present = m_home.CreateFile("present", "p");
    const std::string absent = m_home.Path("absent\twith a tab");
    m_home.CreateDir("save");
    m_doc.SaveCatalogue();
    // The profile is written directly with one file that exists and one that does not, whose name
    // holds a tab.
    SaveProfileFile(m_doc, 0,
                    {{present, m_home.Path("save/present"), EItemKind::File},
                     {absent, m_home.Path("save/absent"), EItemKind::File}});
    // The missing item makes the backup end with code 1.
    ASSERT_EQ(Cli({"backup", "Docs"}).nExitCode, 1);

    const CProgramResult text = Cli({"log"});
    EXPECT_EQ(text.nExitCode, 0) << text.strErr;
    // The listing shows the tab as \t, so the expected text uses the escaped name.
    const std::string shown = m_home.Path("absent\\twith a tab");
    EXPECT_EQ(text.strOut.substr(text.strOut.find("FAILED")),
              "FAILED\n    " + shown + "\n        Cannot find " + shown + ".\n");

    const nlohmann::json log = nlohmann::json::parse(Cli({"log", "--json"}).strOut);
    ASSERT_EQ(log.size(), 1u);
    // files is "1": the one file that exists.
    EXPECT_EQ(log[0]["files"], "1");
    // JSON gives the raw name, tab included, and the same wording as the text listing.
    const nlohmann::json problem = {{"text", "Cannot find " + absent + "."}};
    const nlohmann::json failure = {{"item", absent}, {"problems", nlohmann::json::array({problem})}};
    EXPECT_EQ(log[0]["failures"], nlohmann::json::array({failure}));
}
