/*
 * Checks the rules for names a drive may refuse. Case folding is tested across scripts, with bytes
 * that are not UTF-8 kept as they are. A Windows-like drive must name each misfit with its reason
 * and the offending character, while a default drive accepts every name. Among names that fold
 * alike, one stays and the others are named against it. WindowsDrive builds the drive traits with
 * every refusal turned on, and NamesOf builds a sorted name list for FindNameMisfits.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/NameFit.h"

namespace {

CDriveTraits WindowsDrive()
{
    CDriveTraits drive;
    drive.kind = EDriveKind::Fat;
    drive.bFoldsCase = true;
    drive.bRefusesWindowsCharacters = true;
    drive.bRefusesTrailingDotOrSpace = true;
    drive.bRefusesReservedNames = true;
    drive.bNameLengthInUtf16 = true;
    return drive;
}

CNameList NamesOf(std::initializer_list<const char*> names)
{
    CNameList list;
    for (const char* name : names)
        list.Add(name);
    // Sorted, so the name list is in byte order.
    list.Sort();
    return list;
}

} // namespace

TEST(NameFitTest, FoldingComparesLettersOfEveryScriptAndKeepsBytesThatAreNoText)
{
    EXPECT_EQ(FoldCase("Photo.jpg"), FoldCase("PHOTO.JPG"));
    EXPECT_EQ(FoldCase("été"), FoldCase("ÉTÉ"));
    EXPECT_EQ(FoldCase("σοφία"), FoldCase("ΣΟΦΊΑ"));
    EXPECT_NE(FoldCase("a1"), FoldCase("a2"));
    // "x" folds to "X", so folding maps to upper case here. The two bytes after it are not UTF-8
    // and pass through unchanged.
    EXPECT_EQ(FoldCase(std::string("x\xff\xfe", 3)), std::string("X\xff\xfe", 3)) << "not UTF-8: kept as it is";
}

TEST(NameFitTest, EachNameAWindowsDriveCannotHoldIsNamedWithItsReason)
{
    const std::string longName(256, 'a');
    // 127 + 126 one-unit letters plus a four-byte UTF-8 sequence that counts as two UTF-16 units
    // gives 255 units in 257 bytes. One more "c" makes it 256 units, too long.
    const std::string longButFits = std::string(127, 'a') + "\xf0\x9f\x98\x80" + std::string(126, 'b'); // 255 units
    struct
    {
        std::string name;
        ENameMisfit why;
        std::string detail;
    } cases[] = {
        {"plain.txt", ENameMisfit::Fits, ""},
        {"report.", ENameMisfit::TrailingDotOrSpace, ""},
        {"notes ", ENameMisfit::TrailingDotOrSpace, ""},
        {"a:b", ENameMisfit::WindowsCharacter, ":"},
        {"why?", ENameMisfit::WindowsCharacter, "?"},
        {"tab\there", ENameMisfit::WindowsCharacter, "\t"},
        {".hidden", ENameMisfit::Fits, ""},
        {"aux.c", ENameMisfit::ReservedName, ""},
        {"LPT1", ENameMisfit::ReservedName, ""},
        {"com10", ENameMisfit::Fits, ""},
        {"auxiliary.c", ENameMisfit::Fits, ""},
        {longName, ENameMisfit::TooLong, ""},
        {longButFits, ENameMisfit::Fits, ""},
        {longButFits + "c", ENameMisfit::TooLong, ""},
    };
    for (const auto& c : cases) {
        const CNameMisfit misfit = NameMisfitOf(c.name, WindowsDrive());
        EXPECT_EQ(misfit.why, c.why) << c.name;
        EXPECT_EQ(misfit.strDetail, c.detail) << c.name;
    }
    EXPECT_EQ(NameMisfitOf("report.", CDriveTraits()).why, ENameMisfit::Fits) << "a Linux drive holds every name";
    EXPECT_EQ(AlteredName("report.", WindowsDrive()), "report");
    // Every trailing dot and space is cut, not just the last one. A name that already fits gives
    // an empty string.
    EXPECT_EQ(AlteredName("notes .", WindowsDrive()), "notes");
    EXPECT_EQ(AlteredName("plain", WindowsDrive()), "");
}

TEST(NameFitTest, OfCaseTwinsTheOneWhoseCopyIsThereStaysAndTheOthersAreNamed)
{
    // Three names fold alike. In byte order "PHOTO.jpg" < "Photo.JPG" < "photo.jpg", because 'H'
    // and 'P' sort before 'h' and 'p'.
    const CNameList names = NamesOf({"Photo.JPG", "photo.jpg", "PHOTO.jpg", "other"});
    const auto none = [](std::string_view) { return false; };
    std::vector<CNameMisfit> misfits = FindNameMisfits(names, WindowsDrive(), none);
    ASSERT_EQ(misfits.size(), 2u);
    for (const CNameMisfit& misfit : misfits) {
        EXPECT_EQ(misfit.why, ENameMisfit::CaseTwin);
        EXPECT_EQ(misfit.strDetail, "PHOTO.jpg") << "the first in byte order stays when none has a copy";
    }

    const auto copyHasLower = [](std::string_view name) { return name == "photo.jpg"; };
    misfits = FindNameMisfits(names, WindowsDrive(), copyHasLower);
    std::set<std::string> named;
    for (const CNameMisfit& misfit : misfits) {
        named.insert(misfit.strName);
        EXPECT_EQ(misfit.strDetail, "photo.jpg");
    }
    // The name whose copy exists is the one that stays, so both other spellings are named against
    // it.
    EXPECT_EQ(named, (std::set<std::string>{"PHOTO.jpg", "Photo.JPG"})) << "the copy there is never written over";

    CDriveTraits caseKeeping = WindowsDrive();
    caseKeeping.bFoldsCase = false;
    // Without folding, the three spellings are different names and none is a misfit.
    EXPECT_TRUE(FindNameMisfits(names, caseKeeping, none).empty());
}
