#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/CTreeMirror.h"
#include "platform/FolderReading.h"
#include "support/CRecordingMonitor.h"
#include "support/CTempDir.h"
#include "support/Printers.h"
#include "support/TimesKept.h"
#include "support/TreeDifferences.h"
#include "support/TreeListing.h"

// A folder with more entries than one piece of its names is read a piece at a time by the walks that share
// it: the mirror and the comparison must see every entry once, and judge the copy's entries only once the
// source folder was read to its end.

namespace {

constexpr int kFiles = static_cast<int>(CFolderReading::kPieceNames) * 2 + 1500;

// Reading a folder's names fails from the second read on, as a drive that stops answering partway through
// a large folder: its first piece is read, the rest never.
class CListingFailsAfterTheFirstPiece final : public CSystemCalls
{
public:
    int ReadNamesOn(int folderFd, std::size_t wanted, const std::function<void(const char*)>& visit,
                    bool* ended) override
    {
        if (m_nReads++ != 0)
            return EIO;
        return CSystemCalls::ReadNamesOn(folderFd, wanted, visit, ended);
    }

private:
    std::atomic<int> m_nReads{0};
};

class LargeFolderTest : public ::testing::Test
{
protected:
    // kFiles files in one folder, each holding its own number.
    std::string MakeLargeFolder(const std::string& relative) const
    {
        const std::string root = m_dir.CreateDir(relative);
        for (int file = 0; file < kFiles; ++file)
            m_dir.CreateFile(relative + "/f" + std::to_string(file), std::to_string(file));
        return root;
    }

    CMirrorResult Mirror(const std::string& source, const std::string& copy, CSystemCalls* sourceCalls = nullptr)
    {
        CMirrorOptions options;
        options.pSourceCalls = sourceCalls;
        return CTreeMirror(m_monitor, options).Mirror(source, copy);
    }

    CTempDir m_dir;
    CRecordingMonitor m_monitor;
};

} // namespace

TEST_F(LargeFolderTest, ItsCopyGetsEveryChangeAndLosesOnlyWhatTheSourceLacks)
{
    const std::string source = MakeLargeFolder("source");
    const std::string copy = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    ASSERT_EQ(ListTree(copy), ListTree(source));

    // Removals spread over every piece, and files written while the copy's folder is listed for them.
    int removed = 0;
    int replaced = 0;
    for (int file = 0; file < kFiles; file += 7, ++removed)
        ::unlink(m_dir.Path("source/f" + std::to_string(file)).c_str());
    for (int file = 1; file < kFiles; file += 49, ++replaced) // none of them removed
        m_dir.CreateFile("source/f" + std::to_string(file), "changed, longer than before");
    m_dir.CreateFile("copy/only in the copy", "stale");
    m_dir.CreateFile("copy/a stale folder/inside", "stale");
    m_dir.CreateFile("source/new", "new");
    // A file that became a folder: the new folder waits under a temporary name of this run until the end,
    // in the copy's folder as it is listed.
    ::unlink(m_dir.Path("source/f2").c_str());
    m_dir.CreateFile("source/f2/inside", "now a folder");
    const CMirrorResult repeat = Mirror(source, copy);
    ASSERT_TRUE(repeat.bSucceeded) << repeat.FirstError().strPath << ": " << repeat.FirstError().nError;
    EXPECT_EQ(ListTree(copy), ListTree(source));
    EXPECT_EQ(repeat.counts.nRemoved, static_cast<std::uint64_t>(removed + 2));
    EXPECT_EQ(repeat.counts.nReplaced, static_cast<std::uint64_t>(replaced));
    EXPECT_EQ(repeat.counts.nCreated, 2u);

    const CMirrorResult unchanged = Mirror(source, copy);
    EXPECT_TRUE(unchanged.bSucceeded);
    EXPECT_EQ(unchanged.counts.nKept, static_cast<std::uint64_t>(kFiles - removed + 1));
    EXPECT_EQ(unchanged.counts.nCreated + unchanged.counts.nReplaced + unchanged.counts.nRemoved, 0u);
}

TEST_F(LargeFolderTest, AFolderThatCannotBeReadToItsEndFailsTheRunAndRemovesNothing)
{
    const std::string source = MakeLargeFolder("source");
    const std::string copy = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(source, copy).bSucceeded);
    m_dir.CreateFile("copy/only in the copy", "stale");
    ::unlink(m_dir.Path("source/f1").c_str());

    CListingFailsAfterTheFirstPiece failing;
    const CMirrorResult result = Mirror(source, copy, &failing);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_EQ(result.FirstError().strPath, source);
    EXPECT_EQ(result.FirstError().nError, EIO);
    // What was not read to its end is never judged stale.
    EXPECT_EQ(::access((copy + "/only in the copy").c_str(), F_OK), 0);
    EXPECT_EQ(::access((copy + "/f1").c_str(), F_OK), 0);
}

TEST_F(LargeFolderTest, TheComparisonFindsEveryDifferenceAndSaysWhatItCouldNotRead)
{
    const std::string original = MakeLargeFolder("original");
    const std::string copy = m_dir.Path("copy");
    ASSERT_TRUE(Mirror(original, copy).bSucceeded);
    ASSERT_TRUE(FindDifferences(original, copy).differences.empty());

    const std::string last = std::to_string(kFiles - 1);
    KeepingTimes({copy, copy + "/f5000"}, [&] {
        ::unlink(m_dir.Path("copy/f0").c_str());
        ::unlink(m_dir.Path("copy/f" + last).c_str());
        m_dir.CreateFile("copy/f5000", "changed, longer than before");
        m_dir.CreateFile("copy/zz only in the copy", "extra");
    });
    const std::vector<CDifference> expected = {
        {"missing", original + "/f0", ""},
        {"size", original + "/f5000", "4 / 27"},
        {"missing", original + "/f" + last, ""},
        {"extra", original + "/zz only in the copy", ""},
    };
    const CFoundDifferences found = FindDifferences(original, copy);
    EXPECT_EQ(found.differences, expected);
    EXPECT_EQ(found.comparison.nDifferences, expected.size());

    CListingFailsAfterTheFirstPiece failing;
    const std::vector<CDifference> unread = FindDifferences(original, copy, failing).differences;
    ASSERT_FALSE(unread.empty());
    EXPECT_EQ(unread.front(), (CDifference{"unreadable", original, std::strerror(EIO)}));
    EXPECT_TRUE(std::none_of(unread.begin(), unread.end(), [](const CDifference& d) { return d.strWhat == "extra"; }))
        << "no entry of the copy is called extra for a folder of the original not read to its end";
}
