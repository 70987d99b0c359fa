/*
 * Tests the profile file helpers against a temporary database folder. They cover names of the form
 * ZCprofileN.dat for slots 0 to 19 and a layout of a four-byte little-endian count followed by
 * one-byte-length-prefixed from and to paths. On load, each item's kind comes from the disk, not
 * from the file. The tests also pin down failures. A missing file shows one message and leaves the
 * items alone. A cut file throws CEndOfFileError but keeps the rows already read. A failed save
 * keeps the old file and the modified flag. A file that could not be read is renamed aside, with a
 * time suffix, before the next save replaces it.
 */
#include <gtest/gtest.h>

#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"
#include "store/ProfileFile.h"
#include "support/Bytes.h"
#include "support/CFixedClock.h"
#include "support/CScriptedMessageBox.h"
#include "support/CTempDir.h"
#include "support/Printers.h"
#include "support/Faults.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

// Members are built in declaration order, so m_messages and m_clock exist before m_doc's
// constructor is handed them. Pointing the database folder at the temporary directory sends every
// profile path there.
class ProfileFileTest : public ::testing::Test
{
protected:
    ProfileFileTest() : m_doc(m_messages, m_clock, {}) { m_doc.m_strDatabaseFolder = m_dir.Path(); }

    CTempDir m_dir;
    CScriptedMessageBox m_messages;
    CFixedClock m_clock;
    CZephyrcaskDoc m_doc;
};

} // namespace

TEST_F(ProfileFileTest, FileNamesCarryTheSlotWithoutLeadingZeros)
{
    EXPECT_EQ(GetProfileFileName(m_doc, 0), m_dir.Path("ZCprofile0.dat"));
    EXPECT_EQ(GetProfileFileName(m_doc, 10), m_dir.Path("ZCprofile10.dat"));
    EXPECT_EQ(GetProfileFileName(m_doc, 19), m_dir.Path("ZCprofile19.dat"));
}

TEST_F(ProfileFileTest, NewProfileFileHoldsACountOfZeroAndReplacesAnOldOne)
{
    // The old file holds one row; after the call only the four-byte zero count remains.
    m_dir.CreateFile("ZCprofile3.dat", Bytes("01 00 00 00 01 61 01 62"));
    CreateEmptyProfileFile(m_doc, 3);
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("ZCprofile3.dat"))), "00 00 00 00");
}

TEST_F(ProfileFileTest, SaveWritesTheCountThenFromAndToOfEachRowAndClearsTheFlag)
{
    m_doc.m_bProfileModified = true;
    // Each path is one length byte and its characters; for example 04 2F 63 20 64 is "/c d". No
    // kind byte is written.
    SaveProfileFile(m_doc, 2, {{"/a", "/b/a", EItemKind::File}, {"/c d", "/e", EItemKind::Folder}});
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("ZCprofile2.dat"))),
              "02 00 00 00 02 2F 61 04 2F 62 2F 61 04 2F 63 20 64 02 2F 65");
    EXPECT_FALSE(m_doc.m_bProfileModified);
}

TEST_F(ProfileFileTest, LoadTakesEachKindFromTheDiskAsItIsNow)
{
    const std::string folder = m_dir.CreateDir("Letters");
    const std::string file = m_dir.CreateFile("note.txt", "hi");
    const std::string removed = m_dir.CreateDir("Removed");
    ::symlink(folder.c_str(), m_dir.Path("link").c_str());
    const std::vector<CProfileItem> saved{
        {folder, "/save/Letters", EItemKind::Folder},
        {file, "/save/note.txt", EItemKind::File},
        {removed, "/save/Removed", EItemKind::Folder},
        {m_dir.Path("link"), "/save/link", EItemKind::Folder},
    };
    SaveProfileFile(m_doc, 0, saved);
    ::rmdir(removed.c_str());

    std::vector<CProfileItem> loaded{{"stale", "row", EItemKind::File}};
    ASSERT_TRUE(LoadProfileFile(m_doc, 0, loaded));
    std::vector<CProfileItem> expected = saved;
    // The folder, the file and the link are found on disk as they were saved. Only the folder
    // deleted after saving changes kind.
    expected[2].kind = EItemKind::File; // a folder removed since it was saved
    EXPECT_EQ(loaded, expected) << "a link to a folder is that folder: it is what the person picked";
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ProfileFileTest, ZeroOrNegativeCountLoadsAsAnEmptyProfile)
{
    // Read little-endian, FF FF FF FF is -1 and 00 00 00 80 is the most negative int. Bytes after
    // a non-positive count are ignored.
    for (const char* bytes : {"00 00 00 00", "FF FF FF FF", "00 00 00 80 01 61"}) {
        m_dir.CreateFile("ZCprofile4.dat", Bytes(bytes));
        std::vector<CProfileItem> items{{"stale", "row", EItemKind::File}};
        EXPECT_TRUE(LoadProfileFile(m_doc, 4, items)) << bytes;
        EXPECT_TRUE(items.empty()) << bytes;
    }
}

TEST_F(ProfileFileTest, FileCutShortKeepsTheItemsReadBeforeTheCut)
{
    const std::string whole = Bytes("03 00 00 00 02 2F 61 02 2F 62 02 2F 63 02 2F 64 02 2F 65 02 2F 66");
    // Cut inside the count, inside item 1's from path, and before item 2's to path.
    const struct
    {
        std::size_t cut;
        std::size_t itemsKept;
    } cases[] = {{2, 0}, {12, 1}, {19, 2}};
    for (const auto& c : cases) {
        m_dir.CreateFile("ZCprofile5.dat", whole.substr(0, c.cut));
        std::vector<CProfileItem> items{{"stale", "row", EItemKind::File}};
        EXPECT_THROW(LoadProfileFile(m_doc, 5, items), CEndOfFileError) << c.cut;
        EXPECT_EQ(items.size(), c.itemsKept) << c.cut;
    }
}

TEST_F(ProfileFileTest, MissingFileIsReportedAndTheItemsStayAsTheyWere)
{
    std::vector<CProfileItem> items{{"/kept", "/row", EItemKind::File}};
    EXPECT_FALSE(LoadProfileFile(m_doc, 7, items));
    // One message is shown, and the vector still holds its single row.
    EXPECT_EQ(m_messages.Shown(),
              (std::vector<CShown>{{"Zephyrcask", "Cannot open profile file !! ERROR 1644", MB_ICONEXCLAMATION}}));
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(ProfileFileTest, FailedSaveKeepsTheOldFileAndTheUnsavedFlag)
{
    SaveProfileFile(m_doc, 1, {{"/old", "/copy", EItemKind::File}});
    const std::string before = ReadWholeFile(m_dir.Path("ZCprofile1.dat"));
    m_doc.m_bProfileModified = true;
    // When the folder cannot be made read-only, the test is skipped with the helper's reason.
    CReadOnlyFolder readOnly(m_dir.Path());
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    // The old contents survive byte for byte, so the save does not write into the file in place.
    EXPECT_THROW(SaveProfileFile(m_doc, 1, {}), CFileError);
    EXPECT_TRUE(m_doc.m_bProfileModified);
    EXPECT_EQ(ReadWholeFile(m_dir.Path("ZCprofile1.dat")), before);
}

TEST_F(ProfileFileTest, NoFileIsEverWrittenForASlotThatDoesNotExist)
{
    // Both slots are rejected with out_of_range, and the folder stays empty.
    EXPECT_THROW(SaveProfileFile(m_doc, -1, {}), std::out_of_range);
    EXPECT_THROW(CreateEmptyProfileFile(m_doc, 20), std::out_of_range);
    EXPECT_EQ(ListFolder(m_dir.Path()), "");
}

TEST_F(ProfileFileTest, FileThatCouldNotBeReadIsSetAsideBeforeItIsReplaced)
{
    const std::string damaged = Bytes("02 00 00 00 02 2F 61 02 2F 62 02");
    m_dir.CreateFile("ZCprofile8.dat", damaged);
    std::vector<CProfileItem> items;
    EXPECT_THROW(LoadProfileFile(m_doc, 8, items), CEndOfFileError);
    SaveProfileFile(m_doc, 8, items);
    // The suffix comes from the fixed clock. The save writes count 01 with the one whole row read
    // before the cut.
    EXPECT_EQ(ListFolder(m_dir.Path()), "ZCprofile8.dat ZCprofile8.dat.unreadable-19991203-140509");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("ZCprofile8.dat.unreadable-19991203-140509")), damaged);
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("ZCprofile8.dat"))), "01 00 00 00 02 2F 61 02 2F 62");
}

TEST_F(ProfileFileTest, UnreadableFileBehindALinkIsKeptBesideItsTargetAndTheLinkStays)
{
    const std::string damaged = Bytes("02 00 00 00 02 2F 61 02 2F 62 02");
    // The damaged file lies behind a link. The kept copy goes beside the target, and
    // ZCprofile8.dat stays a link that the new contents are read through.
    const std::string target = m_dir.CreateFile("other disk/profile8", damaged);
    ::symlink(target.c_str(), m_dir.Path("ZCprofile8.dat").c_str());
    std::vector<CProfileItem> items;
    EXPECT_THROW(LoadProfileFile(m_doc, 8, items), CEndOfFileError);
    SaveProfileFile(m_doc, 8, items);
    EXPECT_EQ(ListFolder(m_dir.Path()), "ZCprofile8.dat other disk");
    EXPECT_EQ(ListFolder(m_dir.Path("other disk")), "profile8 profile8.unreadable-19991203-140509");
    EXPECT_EQ(ReadWholeFile(target + ".unreadable-19991203-140509"), damaged);
    EXPECT_EQ(Hex(ReadWholeFile(m_dir.Path("ZCprofile8.dat"))), "01 00 00 00 02 2F 61 02 2F 62");
}
