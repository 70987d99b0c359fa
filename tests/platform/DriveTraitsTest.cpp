#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "platform/DriveTraits.h"
#include "support/FuseDrive.h"

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

// What each drive holds, as it was found to by hand. In the table: case folded; Windows characters, trailing
// dots or spaces and reserved names (aux) refused; modes and owners, links, special files (fifo) and
// extended attributes kept.
struct CDriveCase
{
    ETestDrive drive;
    EDriveKind kind;
    bool bFoldsCase;
    bool bRefusesWindowsCharacters;
    bool bRefusesTrailingDotOrSpace;
    bool bRefusesReservedNames;
    bool bKeepsModesAndOwners;
    bool bKeepsLinks; // symbolic and hard
    bool bKeepsSpecialFiles;
    bool bKeepsXattrs;
    std::int64_t nTimeStepNs;
    std::uint64_t nLargestFile;
};

using Drive = ETestDrive;
using Kind = EDriveKind;
// clang-format off
const CDriveCase kDrives[] = {
    // drive           kind         case   win    trail  aux    modes  links  fifo   xattr  step           largest
    {Drive::LocalDisk, Kind::Posix, false, false, false, false, true,  true,  true,  true,  1,             UINT64_MAX},
    // fusefat keeps "report." and "notes " as they are, though Windows cannot open them.
    {Drive::Fat,       Kind::Fat,   true,  true,  false, false, false, false, false, false, 2 * kSecondNs, 0xFFFFFFFF},
    // exfat-fuse keeps whole seconds, though exFAT has room for 10 ms.
    {Drive::Exfat,     Kind::Exfat, true,  true,  false, false, false, false, false, false, kSecondNs,     UINT64_MAX},
    // ntfs-3g keeps no modes or owners without its permissions option, which desktops do not give.
    {Drive::Ntfs,      Kind::Ntfs,  false, true,  true,  true,  false, true,  true,  true,  100,           UINT64_MAX},
};
// clang-format on

void PrintTo(const CDriveCase& drive, std::ostream* out)
{
    *out << TestDriveName(drive.drive);
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.insert(entry->d_name);
        ::closedir(dir);
    }
    names.erase(".");
    names.erase("..");
    return names;
}

bool Create(const std::string& path)
{
    return CFd(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644)).IsOpen();
}

// How many of names the drive refuses to store as they are: it says no, or stores something else.
std::size_t Refused(const std::string& folder, std::initializer_list<std::string> names)
{
    std::size_t refused = 0;
    for (const std::string& name : names)
        refused += !Create(folder + name) || NamesIn(folder).count(name) == 0;
    return refused;
}

// The modification time the drive keeps of one set to ns.
std::int64_t KeptTime(const std::string& path, std::int64_t ns)
{
    const timespec time = {static_cast<time_t>(ns / kSecondNs), static_cast<long>(ns % kSecondNs)};
    const timespec times[2] = {time, time};
    struct stat kept = {};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || ::stat(path.c_str(), &kept) != 0)
        return -1;
    return kept.st_mtim.tv_sec * kSecondNs + kept.st_mtim.tv_nsec;
}

// What the drive does with the names, modes, links and times of a copy, each tried once.
CDriveCase SeenOn(const std::string& folder)
{
    CDriveCase seen = {};
    const std::string report = folder + "Report.txt";
    EXPECT_TRUE(Create(report));
    struct stat st = {};
    seen.bFoldsCase = ::lstat((folder + "REPORT.TXT").c_str(), &st) == 0;

    // Each set is refused all together, or not at all.
    const std::size_t windows = Refused(folder, {"a<b", "a>b", "a:b", "a\"b", "a\\b", "a|b", "a?b", "a*b", "a\x01b"});
    EXPECT_TRUE(windows == 0 || windows == 9) << windows << " Windows characters refused";
    seen.bRefusesWindowsCharacters = windows != 0;
    const std::size_t trailing = Refused(folder, {"report.", "notes ", "many...", "both. "});
    EXPECT_TRUE(trailing == 0 || trailing == 4) << trailing << " trailing dots or spaces refused";
    seen.bRefusesTrailingDotOrSpace = trailing != 0;
    const std::size_t reserved = Refused(folder, {"CON", "nul.txt", "Aux.c", "com1", "lpt9.log", "prn.tar.gz"});
    EXPECT_TRUE(reserved == 0 || reserved == 6) << reserved << " reserved names refused";
    seen.bRefusesReservedNames = reserved != 0;

    const bool modeKept =
        ::chmod(report.c_str(), 0751) == 0 && ::stat(report.c_str(), &st) == 0 && (st.st_mode & 07777) == 0751;
    // Only root may give a file away: for others a drive that keeps modes keeps the owner they are for.
    const bool ownerKept = ::geteuid() != 0 ? modeKept
                                            : ::chown(report.c_str(), 4321, 4321) == 0 &&
                                                  ::stat(report.c_str(), &st) == 0 && st.st_uid == 4321;
    EXPECT_EQ(modeKept, ownerKept) << "modes and owners are kept together";
    seen.bKeepsModesAndOwners = modeKept && ownerKept;

    char target[64] = {};
    const bool symlinkKept = ::symlink("Report.txt", (folder + "shortcut").c_str()) == 0 &&
                             ::readlink((folder + "shortcut").c_str(), target, sizeof target - 1) == 10 &&
                             std::string(target) == "Report.txt";
    const bool hardLinkKept = ::link(report.c_str(), (folder + "second name").c_str()) == 0 &&
                              ::stat(report.c_str(), &st) == 0 && st.st_nlink == 2;
    EXPECT_EQ(symlinkKept, hardLinkKept) << "symbolic and hard links are kept together";
    seen.bKeepsLinks = symlinkKept && hardLinkKept;
    seen.bKeepsSpecialFiles = ::mkfifo((folder + "pipe").c_str(), 0644) == 0 &&
                              ::lstat((folder + "pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    char value[16] = {};
    seen.bKeepsXattrs = ::setxattr(report.c_str(), "user.origin", "camera", 6, 0) == 0 &&
                        ::getxattr(report.c_str(), "user.origin", value, sizeof value - 1) == 6 &&
                        std::string(value) == "camera";
    return seen;
}

class DriveTraitsTest : public ::testing::TestWithParam<CDriveCase>
{
};

// What DriveTraitsOf says of each drive is what the drive does, and what the probe alone finds there
// too; asking leaves the drive as it was.
TEST_P(DriveTraitsTest, TraitsAreWhatTheDriveDoesAndAskingLeavesNothing)
{
    const CDriveCase& expected = GetParam();
    const CFuseDrive drive(expected.drive);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    const CFd folder(::open(drive.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    const std::set<std::string> before = NamesIn(drive.Path());

    for (const bool probed : {false, true}) {
        SCOPED_TRACE(probed ? "probed" : "asked");
        const CDriveTraits traits = probed ? ProbeDriveTraits(folder.Get()) : DriveTraitsOf(folder.Get());
        EXPECT_EQ(NamesIn(drive.Path()), before) << "nothing is left behind";
        EXPECT_EQ(traits.kind, expected.kind);
        EXPECT_EQ(traits.bFoldsCase, expected.bFoldsCase);
        EXPECT_EQ(traits.bRefusesWindowsCharacters, expected.bRefusesWindowsCharacters);
        EXPECT_EQ(traits.bRefusesTrailingDotOrSpace, expected.bRefusesTrailingDotOrSpace);
        EXPECT_EQ(traits.bRefusesReservedNames, expected.bRefusesReservedNames);
        EXPECT_EQ(traits.bKeepsModes, expected.bKeepsModesAndOwners);
        EXPECT_EQ(traits.bKeepsOwners, expected.bKeepsModesAndOwners);
        EXPECT_EQ(traits.bKeepsSymlinks, expected.bKeepsLinks);
        EXPECT_EQ(traits.bKeepsHardLinks, expected.bKeepsLinks);
        EXPECT_EQ(traits.bKeepsSpecialFiles, expected.bKeepsSpecialFiles);
        EXPECT_EQ(traits.bKeepsXattrs, expected.bKeepsXattrs);
        EXPECT_EQ(traits.nTimeStepNs, expected.nTimeStepNs);
        EXPECT_EQ(traits.nLargestFile, expected.nLargestFile); // a file that big fits none of these images
        EXPECT_EQ(traits.nLongestName, 255u);
        EXPECT_EQ(traits.bNameLengthInUtf16, expected.kind != EDriveKind::Posix);
        EXPECT_EQ(traits.KeepsEverything(), expected.kind == EDriveKind::Posix);
        if (expected.drive != ETestDrive::LocalDisk) {
            EXPECT_EQ(traits.strFileSystem.rfind("fuse", 0), 0u) << traits.strFileSystem;
        }
    }

    const CDriveCase seen = SeenOn(drive.Path());
    EXPECT_EQ(seen.bFoldsCase, expected.bFoldsCase);
    EXPECT_EQ(seen.bRefusesWindowsCharacters, expected.bRefusesWindowsCharacters);
    EXPECT_EQ(seen.bRefusesTrailingDotOrSpace, expected.bRefusesTrailingDotOrSpace);
    EXPECT_EQ(seen.bRefusesReservedNames, expected.bRefusesReservedNames);
    EXPECT_EQ(seen.bKeepsModesAndOwners, expected.bKeepsModesAndOwners);
    EXPECT_EQ(seen.bKeepsLinks, expected.bKeepsLinks);
    EXPECT_EQ(seen.bKeepsSpecialFiles, expected.bKeepsSpecialFiles);
    EXPECT_EQ(seen.bKeepsXattrs, expected.bKeepsXattrs);
    // Times a step apart are kept as they are, and one between them is not.
    const std::string photo = drive.Path() + "photo.jpg";
    ASSERT_TRUE(Create(photo));
    const std::int64_t onStep = std::int64_t{1'234'567'890} * kSecondNs;
    const std::int64_t step = expected.nTimeStepNs;
    EXPECT_EQ(KeptTime(photo, onStep), onStep);
    EXPECT_EQ(KeptTime(photo, onStep + step), onStep + step);
    if (step > 1) {
        EXPECT_NE(KeptTime(photo, onStep + step / 2), onStep + step / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveTraitsTest, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<CDriveCase>& drive) {
                             return TestDriveName(drive.param.drive);
                         });

// A drive the probe cannot write to is taken to hold everything, and is left as it was.
TEST(DriveTraits, AFolderThatCannotBeWrittenIsTakenToHoldEverything)
{
    const CFuseDrive drive(ETestDrive::Fat, true);
    if (!drive.Problem().empty())
        GTEST_SKIP() << drive.Problem();
    const CFd folder(::open(drive.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());

    const CDriveTraits traits = DriveTraitsOf(folder.Get());
    EXPECT_TRUE(traits.KeepsEverything());
    EXPECT_EQ(traits.strFileSystem, "fuse.fusefat");
    EXPECT_EQ(NamesIn(drive.Path()), std::set<std::string>{});
}

} // namespace
