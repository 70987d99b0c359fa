/*
 * Tests CBackupLog, which keeps a list of CLogRecord entries in memory and stores them in the log
 * file the document names. AppendLogRecord builds a record from the document's clock, opened
 * profile and last-run counts, without writing anything. SaveLog writes the count followed by each
 * record's strings, and LoadLog reads them back. A missing log is reported through the scripted
 * message box, and a log cut short throws while keeping its whole records. A damaged file is set
 * aside under a timestamped name before the first save replaces it.
 */
#include <gtest/gtest.h>

#include "store/CBackupLog.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "support/Bytes.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"
#include "support/Printers.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// The exact file bytes for the record that AppendedRecordIsSavedInTheExactFormat appends;
// LoadsWhatAnotherWriterStored reads the same bytes back as one record.
const char* const kDocsBackup =
    "01 00 00 00 01 42 0E 33 2F 37 2F 31 39 39 39 20 39 3A 35 3A 39 04 44 6F 63 73 01 31 01 30";

class BackupLogTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the message box and clock exist before m_doc is
    // constructed with them. The database folder is then pointed at the temporary folder.
    BackupLogTest() : m_doc(m_messages, m_clock, {}) { m_doc.m_strDatabaseFolder = m_dir.Path(); }

    // Makes slot the opened profile, whose name each new record takes.
    void OpenProfile(int slot, const std::string& name)
    {
        m_doc.m_strProfileName[slot] = name;
        m_doc.m_nOpenedProfile = slot;
    }

    CTempDir m_dir;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    CZephyrcaskDoc m_doc;
};

} // namespace

TEST_F(BackupLogTest, AppendedRecordIsSavedInTheExactFormat)
{
    m_clock.Set({1999, 3, 7, 9, 5, 9});
    OpenProfile(2, "Docs");
    m_doc.m_strLastRunFiles = "1";
    m_doc.m_strLastRunFolders = "0";
    CBackupLog log;
    log.AppendLogRecord(m_doc, ERunKind::Backup);
    // Appending changes only memory; the file first appears at SaveLog.
    EXPECT_FALSE(FileExists(m_doc.GetLogFileName())) << "appending writes nothing";
    log.SaveLog(m_doc);
    EXPECT_EQ(Hex(ReadWholeFile(m_doc.GetLogFileName())), kDocsBackup);
}

TEST_F(BackupLogTest, RecordsSurviveASaveAndLoadInOrder)
{
    CBackupLog log;
    OpenProfile(0, "Photos");
    m_doc.m_strLastRunFiles = "3";
    m_doc.m_strLastRunFolders = "12";
    log.AppendLogRecord(m_doc, ERunKind::Backup);
    m_clock.Set({2000, 1, 1, 0, 0, 7});
    log.AppendLogRecord(m_doc, ERunKind::Restore);
    // With no profile opened, the record's profile name is empty, as the third expected record
    // shows.
    m_doc.m_nOpenedProfile = -1;
    log.AppendLogRecord(m_doc, ERunKind::Backup);
    log.SaveLog(m_doc);

    CBackupLog loaded;
    loaded.LoadLog(m_doc);
    // The first record carries the fixed clock's starting time, because the clock is set only
    // before the second record.
    EXPECT_EQ(loaded.Records(), (std::vector<CLogRecord>{{"B", "12/3/1999 14:5:9", "Photos", "3", "12"},
                                                         {"R", "1/1/2000 0:0:7", "Photos", "3", "12"},
                                                         {"B", "1/1/2000 0:0:7", "", "3", "12"}}));
    EXPECT_TRUE(m_messages.Shown().empty());

    loaded.Records().erase(loaded.Records().begin());
    loaded.SaveLog(m_doc);
    // The count in front of the records follows the list: 2 after one of the three was erased.
    EXPECT_EQ(ReadWholeFile(m_doc.GetLogFileName()).substr(0, 4), Bytes("02 00 00 00"));
}

TEST_F(BackupLogTest, LoadsWhatAnotherWriterStored)
{
    const struct
    {
        const char* name;
        const char* bytes;
        std::vector<CLogRecord> records;
    } cases[] = {
        {"zero count", "00 00 00 00", {}},
        {"negative count", "FE FF FF FF 01 42", {}},
        {"the documented example", kDocsBackup, {{"B", "3/7/1999 9:5:9", "Docs", "1", "0"}}},
        {"wide strings and long prefixes",
         "01 00 00 00 FF FE FF 01 52 00 FF 01 00 31 FF FF FF 01 00 00 00 50 00 00",
         {{"R", "1", "P", "", ""}}},
        {"an unknown type", "01 00 00 00 01 58 00 00 00 00", {{"X", "", "", "", ""}}},
        {"bytes after the last record", "01 00 00 00 01 42 00 00 00 00 FF FF", {{"B", "", "", "", ""}}},
    };
    // A negative count reads as no records and leaves the following bytes unread. Bytes after the
    // counted records are ignored, and no case shows a message.
    for (const auto& c : cases) {
        m_dir.CreateFile("ZCLog.dat", Bytes(c.bytes));
        CBackupLog log;
        log.LoadLog(m_doc);
        EXPECT_EQ(log.Records(), c.records) << c.name;
    }
    EXPECT_TRUE(m_messages.Shown().empty());
    // ImageIndex is 0 only for an exact "B"; every other type, lowercase "b" included, gives 1.
    for (const auto& [type, image] : std::vector<std::pair<std::string, int>>{{"B", 0}, {"R", 1}, {"X", 1}, {"b", 1}})
        EXPECT_EQ((CLogRecord{type, "", "", "", ""}.ImageIndex()), image) << type;
}

TEST_F(BackupLogTest, MissingLogIsReportedAndStartsEmpty)
{
    CBackupLog log;
    log.LoadLog(m_doc);
    EXPECT_TRUE(log.Records().empty());
    EXPECT_EQ(m_messages.Shown(), (std::vector<CShown>{{"Zephyrcask", "Cannot open Zephyrcask Log file !! ERROR 6432",
                                                        MB_ICONEXCLAMATION}}));
    log.SaveLog(m_doc);
    EXPECT_EQ(ListFolder(m_dir.Path()), "ZCLog.dat") << "a missing log has nothing to set aside";
}

TEST_F(BackupLogTest, LogCutShortKeepsTheRecordsBeforeTheCutAndTheOldFile)
{
    const std::string damaged = Bytes(kDocsBackup).substr(0, 20);
    // A count of 2, then a whole first record of type B with four empty strings, then a second
    // record cut off partway.
    const std::string twoRecords = Bytes("02 00 00 00 01 42 00 00 00 00") + damaged.substr(4);
    m_dir.CreateFile("ZCLog.dat", twoRecords);
    CBackupLog log;
    // LoadLog throws on the cut but keeps the record it finished.
    EXPECT_THROW(log.LoadLog(m_doc), CEndOfFileError);
    EXPECT_EQ(log.Records(), (std::vector<CLogRecord>{{"B", "", "", "", ""}}));

    log.SaveLog(m_doc);
    // The save first sets the damaged file aside under a name built from the clock's time, then
    // writes the one record it kept.
    EXPECT_EQ(ListFolder(m_dir.Path()), "ZCLog.dat ZCLog.dat.unreadable-19991203-140509");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("ZCLog.dat.unreadable-19991203-140509")), twoRecords);
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("ZCLog.dat"))), "01 00 00 00 01 42 00 00 00 00");

    // Set aside once: the next save simply replaces the new file.
    log.SaveLog(m_doc);
    EXPECT_EQ(ListFolder(m_dir.Path()), "ZCLog.dat ZCLog.dat.unreadable-19991203-140509");
}

TEST_F(BackupLogTest, SaveAfterTheFolderChangedWritesTheNewFolderOnly)
{
    m_dir.CreateFile("ZCLog.dat", Bytes(kDocsBackup));
    CBackupLog log;
    log.LoadLog(m_doc);
    m_doc.m_strDatabaseFolder = m_dir.CreateDir("moved/");
    log.SaveLog(m_doc);
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("moved/ZCLog.dat"))), kDocsBackup);
    // The log in the old folder is left as it was.
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("ZCLog.dat"))), kDocsBackup);
}

TEST_F(BackupLogTest, EmptyLogIsACountOfZero)
{
    m_dir.CreateFile("ZCLog.dat", Bytes(kDocsBackup));
    // CreateEmptyLog replaces an existing log rather than keeping it.
    m_doc.CreateEmptyLog();
    EXPECT_EQ(Hex(ReadWholeFile(m_doc.GetLogFileName())), "00 00 00 00");
}
