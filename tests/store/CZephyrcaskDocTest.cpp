/*
 * Tests CZephyrcaskDoc's start-up and the three files it keeps: a path file in the configuration
 * folder naming the database folder, the backup log, and a catalogue of 20 profile slots.
 * OnNewDocument reads the path file, or falls back to the default data folder when there is none
 * or it cannot be read. On a first run it writes the path file and an empty log, and it loads the
 * catalogue. Start-up problems are shown through the message box the document was given, and
 * start-up still goes on. SaveCatalogue writes every slot and throws CFileError on failure,
 * setting aside a catalogue that could not be read before replacing it.
 */
#include <gtest/gtest.h>

#include "platform/CSystemFolders.h"
#include "store/ArchiveCoding.h"
#include "store/CArchive.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/FormatDateTime.h"
#include "store/ProfileOrder.h"
#include "support/Bytes.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"
#include "support/Faults.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// The path file holds nothing but the folder, as one archive string.
std::string PathFileBytes(const std::string& folder)
{
    std::string bytes;
    PutArchiveString(&bytes, folder);
    return bytes;
}

// One catalogue slot: the name, then six integers in the order month, day, year and the three time
// fields (fixed here to 8, 30 and 0), then the comment. An empty slot is 1 + 24 + 1 = 26 bytes,
// and each character of name or comment adds one.
std::string CatalogueRecord(const std::string& name, std::int32_t month, std::int32_t day, std::int32_t year,
                            const std::string& comment = "")
{
    std::string bytes;
    PutArchiveString(&bytes, name);
    for (const std::int32_t value : {month, day, year, 8, 30, 0})
        PutArchiveInt(&bytes, value);
    PutArchiveString(&bytes, comment);
    return bytes;
}

// The slot that CatalogueIsWrittenInItsExactFormatAndReadBack fills, followed by 19 empty slots of
// 26 zero bytes each: 30 + 494 = 524 bytes.
std::string CatalogueWithWorkInSlot0()
{
    std::string bytes =
        Bytes("04 57 6F 72 6B 0C 00 00 00 03 00 00 00 CF 07 00 00 0E 00 00 00 05 00 00 00 09 00 00 00 00");
    return bytes + std::string(19 * 26, '\0');
}

class DocTest : public ::testing::Test
{
protected:
    // The configuration and data folders the document uses as the system's; both sit inside the
    // temporary folder.
    CSystemFolders Folders() const { return {m_dir.Path("config/zephyrcask/"), m_dir.Path("data/zephyrcask/")}; }

    // A document started the way the program starts it.
    CZephyrcaskDoc& Start()
    {
        // Replacing m_doc drops any earlier document, so a second Start reads everything from disk
        // as a new run would.
        m_doc = std::make_unique<CZephyrcaskDoc>(m_messages, m_clock, Folders());
        EXPECT_TRUE(m_doc->OnNewDocument());
        return *m_doc;
    }

    // A path file naming folder, as an earlier run left it.
    void WritePathFile(const std::string& folder) const
    {
        m_dir.CreateFile("config/zephyrcask/ZCPath.dat", PathFileBytes(folder));
    }

    CTempDir m_dir;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    std::unique_ptr<CZephyrcaskDoc> m_doc;
};

} // namespace

TEST_F(DocTest, FirstRunSetsUpTheDefaultFolderPathFileAndEmptyLog)
{
    CZephyrcaskDoc& doc = Start();
    const std::string folder = m_dir.Path("data/zephyrcask/");
    EXPECT_EQ(doc.m_strDatabaseFolder, folder);
    EXPECT_EQ(doc.m_strTitle, "Zephyrcask");
    // The path file records the default folder, so later runs find the same place.
    EXPECT_EQ(ReadWholeFile(m_dir.Path("config/zephyrcask/ZCPath.dat")), PathFileBytes(folder));
    EXPECT_EQ(Hex(ReadWholeFile(folder + "ZCLog.dat")), "00 00 00 00");
    EXPECT_EQ(ListFolder(folder), "ZCLog.dat") << "the catalogue is first written when the window closes";
    EXPECT_TRUE(m_messages.Shown().empty());
    for (const std::string& name : doc.m_strProfileName)
        EXPECT_TRUE(name.empty());
    EXPECT_EQ(doc.m_nOpenedProfile, -1);
}

TEST_F(DocTest, FirstRunKeepsTheLogAndCatalogueAnEarlierSetUpLeft)
{
    const std::string folder = m_dir.Path("data/zephyrcask/");
    m_dir.CreateFile("data/zephyrcask/ZCLog.dat", Bytes("01 00 00 00 01 42 00 04 44 6F 63 73 01 31 01 30"));
    m_dir.CreateFile("data/zephyrcask/Zephyrcask10.dat", CatalogueWithWorkInSlot0());

    CZephyrcaskDoc& doc = Start();
    EXPECT_EQ(doc.m_strProfileName[0], "Work");
    // The existing log is kept as it was, not replaced by an empty one.
    EXPECT_EQ(Hex(ReadWholeFile(folder + "ZCLog.dat")), "01 00 00 00 01 42 00 04 44 6F 63 73 01 31 01 30");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("config/zephyrcask/ZCPath.dat")), PathFileBytes(folder));
}

TEST_F(DocTest, PathFileNamesAFolderWithoutCatalogue)
{
    const std::string other = m_dir.CreateDir("elsewhere/");
    WritePathFile(other);
    CZephyrcaskDoc& doc = Start();
    EXPECT_EQ(doc.m_strDatabaseFolder, other);
    EXPECT_TRUE(m_messages.Shown().empty());
    // Neither a log nor a catalogue is created in a folder the path file names.
    EXPECT_EQ(ListFolder(other), "") << "start-up writes nothing into a chosen folder";
    EXPECT_FALSE(FileExists(m_dir.Path("data"))) << "no default folder when the path file names one";
}

TEST_F(DocTest, CatalogueIsWrittenInItsExactFormatAndReadBack)
{
    CZephyrcaskDoc& doc = Start();
    doc.m_strProfileName[0] = "Work";
    doc.m_nCreatedMonth[0] = 12;
    doc.m_nCreatedDay[0] = 3;
    doc.m_nCreatedYear[0] = 1999;
    doc.m_nCreatedHour[0] = 14;
    doc.m_nCreatedMinute[0] = 5;
    doc.m_nCreatedSecond[0] = 9;
    doc.SaveCatalogue();
    const std::string saved = ReadWholeFile(doc.GetDatabaseFileName());
    // 520 bytes for 20 empty slots, plus 4 for the characters of Work.
    EXPECT_EQ(saved.size(), 524u);
    EXPECT_EQ(Hex(saved), Hex(CatalogueWithWorkInSlot0()));

    // A free slot keeps its creation fields and comment through a save and a load.
    doc.m_strComment[7] = "left from a deleted profile";
    doc.m_nCreatedYear[7] = 2004;
    doc.SaveCatalogue();
    // Start builds a new document, so these values come from the file just saved.
    CZephyrcaskDoc& again = Start();
    EXPECT_EQ(again.m_strProfileName[0], "Work");
    EXPECT_EQ(again.m_nCreatedSecond[0], 9);
    EXPECT_EQ(again.m_strProfileName[7], "");
    EXPECT_EQ(again.m_strComment[7], "left from a deleted profile");
    EXPECT_EQ(again.m_nCreatedYear[7], 2004);
}

TEST_F(DocTest, EmptyCatalogueIs520ZeroBytes)
{
    CZephyrcaskDoc& doc = Start();
    doc.SaveCatalogue();
    // 20 slots of 26 zero bytes: an empty name and an empty comment are each a zero prefix, and
    // every integer is zero.
    EXPECT_EQ(ReadWholeFile(doc.GetDatabaseFileName()), std::string(520, '\0'));
}

TEST_F(DocTest, BytesAfterTheTwentiethRecordAreIgnoredAndDroppedAtTheNextSave)
{
    m_dir.CreateFile("data/zephyrcask/Zephyrcask10.dat", CatalogueWithWorkInSlot0() + "trailing junk");
    CZephyrcaskDoc& doc = Start();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(doc.m_strProfileName[0], "Work");
    doc.SaveCatalogue();
    // The save writes only the 20 slots, so the trailing junk is dropped.
    EXPECT_EQ(ReadWholeFile(doc.GetDatabaseFileName()), CatalogueWithWorkInSlot0());
}

TEST_F(DocTest, CatalogueCutShortKeepsWholeRecordsAndIsSetAsideBeforeItIsReplaced)
{
    std::string catalogue = CatalogueRecord("Work", 1, 2, 2003) + CatalogueRecord("Home", 4, 5, 2006, "photos");
    for (int slot = 2; slot < 20; ++slot)
        catalogue += CatalogueRecord("", 0, 0, 0);
    // Slot 1 starts at byte 30: cuts inside its name, inside its year and before its comment.
    for (const std::size_t cut : {32u, 45u, 59u}) {
        SCOPED_TRACE(cut);
        // Each start must see only its own message, so the box is cleared first.
        m_messages.Clear();
        const std::string damaged = catalogue.substr(0, cut);
        m_dir.CreateFile("data/zephyrcask/Zephyrcask10.dat", damaged);
        CZephyrcaskDoc& doc = Start();
        EXPECT_EQ(m_messages.Shown(),
                  (std::vector<CShown>{
                      {"Zephyrcask", "An attempt was made to access an unnamed file past its end.", MB_ICONSTOP}}));
        EXPECT_EQ(doc.m_strProfileName[0], "Work");
        EXPECT_EQ(doc.m_strProfileName[1], "") << "a record cut short leaves its slot free";

        doc.SaveCatalogue();
        // The suffix comes from the fixed clock's time, so the name is known in advance.
        const std::string kept = doc.GetDatabaseFileName() + ".unreadable-19991203-140509";
        // The set-aside file holds the damaged bytes. Both files are then removed so the next cut
        // starts with no catalogue.
        EXPECT_EQ(ReadWholeFile(kept), damaged);
        ::unlink(kept.c_str());
        ::unlink(doc.GetDatabaseFileName().c_str());
    }
}

TEST_F(DocTest, UnreadableCatalogueKeepsItsNameWhenTheSaveAfterItFails)
{
    const std::string folder = m_dir.CreateDir("small/");
    CSmallTmpfs disk(folder, 64);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    WritePathFile(folder);
    // Slot 0 whole, then the first 9 bytes of slot 1: the 3 bytes of its name, its month, and 2
    // bytes of its day.
    const std::string damaged = CatalogueRecord("Work", 1, 2, 2003) + CatalogueRecord("Ho", 4, 5, 2006).substr(0, 9);
    m_dir.CreateFile("small/Zephyrcask10.dat", damaged);
    CZephyrcaskDoc& doc = Start();
    EXPECT_EQ(doc.m_strProfileName[0], "Work");
    disk.Fill();

    EXPECT_THROW(doc.SaveCatalogue(), CFileError);
    EXPECT_EQ(ReadWholeFile(folder + "Zephyrcask10.dat"), damaged) << "the next start still finds it";
    // The set-aside file exists while the damaged catalogue still stands under its own name, so
    // the failed save loses neither.
    EXPECT_EQ(ListFolder(folder), "Zephyrcask10.dat Zephyrcask10.dat.unreadable-19991203-140509 filler");

    ::unlink((folder + "filler").c_str());
    // Once space is freed the save succeeds, writing 524 bytes for Work and 19 empty slots.
    doc.SaveCatalogue();
    EXPECT_EQ(ReadWholeFile(folder + "Zephyrcask10.dat").size(), 520u + 4u);
    EXPECT_EQ(ReadWholeFile(folder + "Zephyrcask10.dat.unreadable-19991203-140509"), damaged);
}

TEST_F(DocTest, CatalogueThatCannotBeOpenedIsReportedAndNotOverwritten)
{
    // A folder in the catalogue's place exists but cannot be read as a file, even by root.
    const std::string folder = m_dir.Path("data/zephyrcask/");
    m_dir.CreateFile("data/zephyrcask/Zephyrcask10.dat/inside", "x");
    CZephyrcaskDoc& doc = Start();
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{{"Zephyrcask", "Cannot open database file !! ERROR 7328", MB_ICONEXCLAMATION}}));
    doc.SaveCatalogue();
    // The folder now stands under the timestamped name with its contents, and a new catalogue
    // takes the original name.
    EXPECT_EQ(ListFolder(folder), "ZCLog.dat Zephyrcask10.dat Zephyrcask10.dat.unreadable-19991203-140509");
    EXPECT_EQ(ReadWholeFile(folder + "Zephyrcask10.dat.unreadable-19991203-140509/inside"), "x");
}

TEST_F(DocTest, UnreadablePathFileFallsBackToTheDefaultFolderAndIsLeftAlone)
{
    const struct
    {
        const char* name;
        std::function<void(const CTempDir&)> damage;
        CShown message;
    } cases[] = {
        {"cut short",
         [](const CTempDir& dir) { dir.CreateFile("config/zephyrcask/ZCPath.dat", Bytes("09 2F 73 6F")); },
         {"Zephyrcask", "An attempt was made to access an unnamed file past its end.", MB_ICONSTOP}},
        {"cannot be opened",
         [](const CTempDir& dir) { dir.CreateDir("config/zephyrcask/ZCPath.dat"); },
         {"Zephyrcask", "Cannot open PATH file !! ERROR 9564-0020", MB_ICONEXCLAMATION}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        // In the first case the prefix claims 9 characters with only 3 after it; in the second a
        // folder stands where the file should be.
        c.damage(dir);
        CScriptedMessageBox messages;
        // Each case gets its own folder and message box, so nothing carries over between cases.
        CZephyrcaskDoc doc(messages, m_clock, {dir.Path("config/zephyrcask/"), dir.Path("data/zephyrcask/")});
        doc.OnNewDocument();
        EXPECT_EQ(messages.Shown(), std::vector<CShown>{c.message});
        EXPECT_EQ(doc.m_strDatabaseFolder, dir.Path("data/zephyrcask/"));
        // The fallback acts as a first run in the default folder, so an empty log is created
        // there.
        EXPECT_EQ(Hex(ReadWholeFile(dir.Path("data/zephyrcask/ZCLog.dat"))), "00 00 00 00");
        doc.SaveCatalogue();
        EXPECT_EQ(ListFolder(dir.Path("data/zephyrcask/")), "ZCLog.dat Zephyrcask10.dat");
    }
    // The damaged path file itself stays as it was, for the user to mend or replace.
    CTempDir dir;
    dir.CreateFile("config/zephyrcask/ZCPath.dat", Bytes("09 2F 73 6F"));
    CScriptedMessageBox messages;
    // A temporary document is enough, since only its start-up matters here.
    CZephyrcaskDoc(messages, m_clock, {dir.Path("config/zephyrcask/"), dir.Path("data/zephyrcask/")}).OnNewDocument();
    EXPECT_EQ(Hex(ReadWholeFile(dir.Path("config/zephyrcask/ZCPath.dat"))), "09 2F 73 6F");
}

TEST_F(DocTest, FirstRunThatCannotWriteReportsTheFileErrorAndStillStarts)
{
    const std::string config = m_dir.CreateDir("config/");
    // With the configuration folder read-only the path file cannot be created. The error is shown
    // with MB_ICONSTOP, and start-up goes on with the default folder.
    CReadOnlyFolder readOnly(config);
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    CZephyrcaskDoc& doc = Start();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].nType, MB_ICONSTOP);
    EXPECT_EQ(m_messages.Shown()[0].strText,
              "Access to " + m_dir.Path("config/zephyrcask/ZCPath.dat") + " was denied.");
    EXPECT_EQ(doc.m_strDatabaseFolder, m_dir.Path("data/zephyrcask/"));
}

TEST_F(DocTest, DatabaseFolderThatCannotBeOpenedIsReportedWithItsCauseAndNothingIsRead)
{
    m_dir.CreateFile("a file", "not a folder");
    const struct
    {
        std::string folder;
        std::string cause;
    } cases[] = {
        {m_dir.Path("unplugged drive/zephyrcask/"), m_dir.Path("unplugged drive/zephyrcask/") + " was not found."},
        {m_dir.Path("a file/"), m_dir.Path("a file/") + " contains an invalid path."},
        {"", m_dir.Path("config/zephyrcask/ZCPath.dat") + " contains an invalid path."},
    };
    // The cases are a missing folder, a regular file used as a folder, and an empty name. For the
    // empty name, the cause names the path file the name came from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        m_messages.Clear();
        WritePathFile(c.folder);
        CZephyrcaskDoc& doc = Start();
        EXPECT_EQ(m_messages.Shown(),
                  (std::vector<CShown>{{"Zephyrcask",
                                        "Zephyrcask cannot open its database folder:\n" + c.cause +
                                            "\nNothing was read from it. Choose another one with File > Set "
                                            "Zephyrcask database folder.",
                                        MB_OK | MB_ICONSTOP}}));
        EXPECT_FALSE(doc.IsDatabaseFolderOpen());
        EXPECT_EQ(doc.m_strDatabaseFolder, c.folder) << "the folder the person chose stays chosen";
        EXPECT_FALSE(doc.IsCatalogueChanged());
        // With the folder not open, SaveCatalogue throws instead of writing to the default folder.
        EXPECT_THROW(doc.SaveCatalogue(), CFileError) << "nothing is written anywhere else instead";
    }
    // Only what the test itself made exists, so no data folder or catalogue was created anywhere.
    EXPECT_EQ(ListFolder(m_dir.Path()), "a file config");
}

TEST_F(DocTest, CatalogueChangesAreToldApartFromWhatWasReadOrWritten)
{
    CZephyrcaskDoc& doc = Start();
    EXPECT_TRUE(doc.IsDatabaseFolderOpen());
    EXPECT_FALSE(doc.IsCatalogueChanged());
    doc.m_strComment[19] = "changed";
    // Any field counts, even the last slot's comment or a time field, so the check covers every
    // slot's data.
    EXPECT_TRUE(doc.IsCatalogueChanged());
    doc.SaveCatalogue();
    EXPECT_FALSE(doc.IsCatalogueChanged());
    doc.m_nCreatedSecond[0] = 1;
    EXPECT_TRUE(doc.IsCatalogueChanged());
}

TEST_F(DocTest, SavingIntoAMissingFolderThrowsTheFileError)
{
    const std::string gone = m_dir.Path("gone/");
    WritePathFile(gone);
    CZephyrcaskDoc& doc = Start();
    try {
        doc.SaveCatalogue();
        FAIL() << "saved into a folder that does not exist";
    } catch (const CFileError& error) {
        // The message names the catalogue file inside the missing folder.
        EXPECT_STREQ(error.what(), (gone + "Zephyrcask10.dat was not found.").c_str());
    }
}

TEST_F(DocTest, StampAndLookUp)
{
    m_clock.Set({2000, 1, 1, 0, 0, 7});
    CZephyrcaskDoc& doc = Start();
    doc.StampNow();
    EXPECT_EQ(FormatDateTime(doc.m_nStampMonth, doc.m_nStampDay, doc.m_nStampYear, doc.m_wStampHour, doc.m_wStampMinute,
                             doc.m_wStampSecond),
              "1/1/2000 0:0:7");

    doc.m_strProfileName[3] = "Docs";
    doc.m_strProfileName[9] = "Docs";
    doc.m_strProfileName[12] = "docs";
    // FindProfile returns the first slot with an exactly equal name, or -1 when none matches. The
    // comparison is case-sensitive, and a prefix does not match.
    EXPECT_EQ(doc.FindProfile("Docs"), 3);
    EXPECT_EQ(doc.FindProfile("docs"), 12);
    EXPECT_EQ(doc.FindProfile("Doc"), -1);
}

TEST(FormatDateTime, NumbersWithoutLeadingZerosAndTimePartsAsSixteenBits)
{
    EXPECT_EQ(FormatDateTime(12, 3, 1999, 14, 5, 9), "12/3/1999 14:5:9");
    EXPECT_EQ(FormatDateTime(3, 7, 1999, 9, 5, 9), "3/7/1999 9:5:9");
    EXPECT_EQ(FormatDateTime(0, 0, 0, 0, 0, 0), "0/0/0 0:0:0");
    // Time parts are cut to 16 unsigned bits: -1 becomes 65535, 65536 becomes 0 and 65537 becomes
    // 1. Month, day and year print as given.
    EXPECT_EQ(FormatDateTime(1, 1, 2000, -1, 65536, 65537), "1/1/2000 65535:0:1");
}

TEST(ProfileOrder, ByCreationTimeWithEqualTimesInSlotOrder)
{
    CScriptedMessageBox messages;
    CFixedClock clock;
    CZephyrcaskDoc doc(messages, clock, {});
    // The lambda leaves hour and minute at their defaults, so the times differ only in the fields
    // set here.
    const auto create = [&](int slot, const char* name, int year, int month, int day, int second) {
        doc.m_strProfileName[slot] = name;
        doc.m_nCreatedYear[slot] = year;
        doc.m_nCreatedMonth[slot] = month;
        doc.m_nCreatedDay[slot] = day;
        doc.m_nCreatedSecond[slot] = second;
    };
    create(0, "newest", 2001, 1, 1, 0);
    create(2, "same second, higher slot", 1999, 12, 31, 5);
    create(1, "same second, lower slot", 1999, 12, 31, 5);
    create(5, "oldest", 1998, 6, 30, 59);
    create(6, "earlier month, later day", 1999, 11, 30, 0);
    doc.m_nCreatedYear[4] = 1900; // a free slot is never listed, whatever its time
    // 1998 comes first, then November 1999, then the two equal times with slot 1 before slot 2,
    // then 2001. Slot 4 has no name, so it is left out.
    EXPECT_EQ(ProfilesInCreationOrder(doc), (std::vector<int>{5, 6, 1, 2, 0}));

    // Equal names change nothing: each profile stands at its own time.
    create(7, "twin", 2003, 1, 1, 0);
    create(8, "twin", 1997, 1, 1, 0);
    create(9, "between the twins", 2002, 1, 1, 0);
    // The 1997 twin goes first and the 2003 twin last, with the 2002 profile between 2001 and it.
    EXPECT_EQ(ProfilesInCreationOrder(doc), (std::vector<int>{8, 5, 6, 1, 2, 0, 9, 7}));
}
