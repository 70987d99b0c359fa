#include <algorithm>
#include <gtest/gtest.h>

#include "store/CBackupLog.h"
#include "store/CZephyrcaskDoc.h"
#include "store/RunFailureLog.h"
#include "support/Bytes.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"

namespace {

using CFailures = std::vector<CItemFailure>;

// Every byte a path can hold, in the places an escape could go wrong.
const std::string kOddPath = std::string("/home/ann/tab\there/new\nline/cr\rend/back\\slash/\\x41/bell\x07/del\x7F/") +
                             "not utf-8 \xFF\xFE/caf\xC3\xA9/trailing\\";

class RunFailureLogTest : public ::testing::Test
{
protected:
    RunFailureLogTest() : m_doc(m_messages, m_clock, {}) { m_doc.m_strDatabaseFolder = m_dir.Path(); }

    // A run of the profile appended to the log at the clock's second, then the log saved as at close.
    void AppendRun(ERunKind kind, const std::string& profile, const CFailures& failures)
    {
        m_doc.m_strProfileName[0] = profile;
        m_doc.m_nOpenedProfile = 0;
        m_doc.m_strLastRunFiles = "0";
        m_doc.m_strLastRunFolders = "0";
        m_log.AppendLogRecord(m_doc, kind);
        EXPECT_EQ(m_failures.RecordLast(m_doc, m_log.Records(), failures), "");
    }

    // What a later session reads: the log, then each record's failures.
    std::vector<CFailures> Reload(std::string* problem = nullptr)
    {
        CBackupLog log;
        log.LoadLog(m_doc);
        CRunFailureLog failures;
        const std::string said = failures.Load(m_doc, log.Records());
        if (problem != nullptr)
            *problem = said;
        else
            EXPECT_EQ(said, "");
        std::vector<CFailures> lists;
        for (std::size_t row = 0; row < log.Records().size(); ++row)
            lists.push_back(failures.FailuresOf(row));
        return lists;
    }

    std::string FailuresFile() const { return m_dir.Path("ZCLogFailures.txt"); }

    CTempDir m_dir;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    CZephyrcaskDoc m_doc;
    CBackupLog m_log;
    CRunFailureLog m_failures;
};

} // namespace

TEST_F(RunFailureLogTest, FailedRunsAndTheirOddBytesSurviveASaveAndLoad)
{
    const CFailures photos{{kOddPath, {"Cannot find " + kOddPath + " ! File not saved.", "second\tproblem\n"}},
                           {"/home/ann/empty problems", {}},
                           {"", {""}}};
    const CFailures restore{{"/media/stick/Docs", {"Disk full while accessing /home/ann/Docs/a.odt."}}};
    AppendRun(ERunKind::Backup, "Photos", photos);
    AppendRun(ERunKind::Backup, "Docs", {});
    AppendRun(ERunKind::Restore, "Docs", restore);
    // Two more runs of one profile within the same second: only the second failed.
    m_clock.Set({2026, 12, 13, 8, 0, 1});
    AppendRun(ERunKind::Backup, "Photos", {});
    AppendRun(ERunKind::Backup, "Photos", restore);
    AppendRun(ERunKind::Backup, "Profile\twith tab", photos);
    m_log.SaveLog(m_doc);
    m_failures.Save(m_doc, m_log.Records());

    EXPECT_EQ(Reload(), (std::vector<CFailures>{photos, {}, restore, {}, restore, photos}));
    // The file is lines of text: a tab, newline or carriage return in a value is escaped.
    const std::string text = ReadWholeFile(FailuresFile());
    EXPECT_EQ(text.substr(0, text.find('\n')), "ZCLogFailures 1");
    // The first line, then twice Photos' seven lines and twice the restore's three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 * 7 + 2 * 3);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("run\tB\t12/13/2026 8:0:1\tPhotos\t2\nitem\t/media/stick/Docs\n"), std::string::npos);
}

TEST_F(RunFailureLogTest, FailedRunIsWrittenAtOnceAndAFailedWriteIsSaidSo)
{
    AppendRun(ERunKind::Backup, "Photos", {{"/home/ann/Photos", {"Cannot find /home/ann/Photos ! File not saved."}}});
    EXPECT_EQ(ReadWholeFile(FailuresFile()), "ZCLogFailures 1\n"
                                             "run\tB\t12/3/1999 14:5:9\tPhotos\t1\n"
                                             "item\t/home/ann/Photos\n"
                                             "problem\tCannot find /home/ann/Photos ! File not saved.\n");
    EXPECT_FALSE(FileExists(m_doc.GetLogFileName())) << "the log itself waits for the window to close";

    // A file that cannot be written is said so; the run keeps its failures in memory, for the next save.
    m_doc.m_strDatabaseFolder = m_dir.Path("gone/");
    m_log.AppendLogRecord(m_doc, ERunKind::Restore);
    const CFailures failures{{"/media/stick/Photos", {"Cannot find /media/stick/Photos ! File not saved."}}};
    EXPECT_EQ(m_failures.RecordLast(m_doc, m_log.Records(), failures),
              "The failed items of this run could not be saved: " + m_dir.Path("gone/ZCLogFailures.txt") +
                  " was not found.");
    EXPECT_EQ(m_failures.FailuresOf(1), failures);
}

TEST_F(RunFailureLogTest, NoFailedRunWritesNoFileAndAMissingFileIsNoProblem)
{
    AppendRun(ERunKind::Backup, "Photos", {});
    m_log.SaveLog(m_doc);
    m_failures.Save(m_doc, m_log.Records());
    EXPECT_EQ(ListFolder(m_dir.Path()), "ZCLog.dat");
    EXPECT_EQ(Reload(), (std::vector<CFailures>{{}}));
}

TEST_F(RunFailureLogTest, RecordsGoneFromTheLogLoseTheirFailuresWhenItIsSaved)
{
    const CFailures first{{"/first", {"one"}}};
    const CFailures second{{"/second", {"two"}}};
    const CFailures third{{"/third", {"three"}}};
    AppendRun(ERunKind::Backup, "Photos", first);
    AppendRun(ERunKind::Backup, "Photos", second); // same key as the first: told apart by its place
    m_clock.Set({2026, 12, 13, 8, 0, 1});
    AppendRun(ERunKind::Restore, "Photos", third);
    m_log.SaveLog(m_doc);

    // The user deletes the first record: the second, of the same key, must not take its failures.
    CBackupLog log;
    log.LoadLog(m_doc);
    CRunFailureLog failures;
    ASSERT_EQ(failures.Load(m_doc, log.Records()), "");
    log.Records().erase(log.Records().begin());
    failures.Erase(0);
    log.SaveLog(m_doc);
    failures.Save(m_doc, log.Records());
    EXPECT_EQ(Reload(), (std::vector<CFailures>{second, third}));
    EXPECT_EQ(ReadWholeFile(FailuresFile()).find("/first"), std::string::npos);

    // A record the log lost otherwise (a session stopped before its log was saved) goes at the next save.
    log.Records().pop_back();
    log.SaveLog(m_doc);
    ASSERT_EQ(failures.Load(m_doc, log.Records()), "");
    failures.Save(m_doc, log.Records());
    EXPECT_EQ(ReadWholeFile(FailuresFile()).find("/third"), std::string::npos);
    EXPECT_EQ(Reload(), (std::vector<CFailures>{second}));
}

TEST_F(RunFailureLogTest, DamagedFileNeverStopsTheLogAndIsKeptAside)
{
    const std::string good = "run\tB\t12/3/1999 14:5:9\tA\t1\nitem\t/a\nproblem\tpa\n";
    const std::string goodToo = "run\tB\t12/3/1999 14:5:9\tC\t1\nitem\t/c\nproblem\tpc\n";
    const CFailures ofA{{"/a", {"pa"}}};
    const CFailures ofC{{"/c", {"pc"}}};
    const struct
    {
        const char* name;
        std::string text;
        int damagedLine;
        std::vector<CFailures> kept; // of the records A, B and C
    } cases[] = {
        {"a file of another version", "ZCLogFailures 2\n" + good, 1, {{}, {}, {}}},
        {"an empty file", "", 1, {{}, {}, {}}},
        {"a bad escape in a run's item",
         "ZCLogFailures 1\n" + good + "run\tB\t12/3/1999 14:5:9\tB\t1\nitem\t/b\\q\n" + "problem\tnot /c's\n" + goodToo,
         6,
         {ofA, {}, ofC}},
        {"a garbled item tag",
         "ZCLogFailures 1\n" + good + "itme\t/b\nproblem\tnot /a's\n" + goodToo,
         5,
         {ofA, {}, ofC}},
        {"a garbled run tag",
         "ZCLogFailures 1\n" + good + "rnu\tB\t12/3/1999 14:5:9\tB\t1\nitem\tnot /a's\n" + goodToo,
         5,
         {ofA, {}, ofC}},
        {"a run line without its number",
         "ZCLogFailures 1\nrun\tB\t12/3/1999 14:5:9\tA\nitem\t/a\n" + goodToo,
         2,
         {{}, {}, ofC}},
        {"an item before any run", "ZCLogFailures 1\nitem\t/nobody\n" + goodToo, 2, {{}, {}, ofC}},
        {"a cut escape at the end", "ZCLogFailures 1\n" + good + "problem\tcut \\x4", 5, {ofA, {}, {}}},
        {"a folder in the file's place", "", 0, {{}, {}, {}}},
    };
    for (const auto& c : cases) {
        CTempDir dir;
        m_doc.m_strDatabaseFolder = dir.Path();
        CBackupLog log;
        for (const char* profile : {"A", "B", "C"})
            log.Records().push_back({"B", "12/3/1999 14:5:9", profile, "0", "0"});
        log.SaveLog(m_doc);
        const bool isFolder = c.damagedLine == 0;
        if (isFolder)
            dir.CreateDir("ZCLogFailures.txt");
        else
            dir.CreateFile("ZCLogFailures.txt", c.text);

        std::string problem;
        EXPECT_EQ(Reload(&problem), c.kept) << c.name;
        const std::string expected =
            isFolder ? "The failed items of the log's runs could not be read: "
                     : "Line " + std::to_string(c.damagedLine) + " of " + dir.Path("ZCLogFailures.txt") + " is damaged";
        EXPECT_EQ(problem.substr(0, expected.size()), expected) << c.name << ": " << problem;
        if (isFolder)
            continue;

        // The next write keeps the damaged file whole under another name.
        CRunFailureLog failures;
        failures.Load(m_doc, log.Records());
        log.Records().push_back({"R", "12/3/1999 14:5:9", "D", "0", "0"});
        EXPECT_EQ(failures.RecordLast(m_doc, log.Records(), {{"/d", {"pd"}}}), "") << c.name;
        EXPECT_EQ(ListFolder(dir.Path()), "ZCLog.dat ZCLogFailures.txt ZCLogFailures.txt.unreadable-19991203-140509")
            << c.name;
        EXPECT_EQ(ReadWholeFile(dir.Path("ZCLogFailures.txt.unreadable-19991203-140509")), c.text) << c.name;
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}
