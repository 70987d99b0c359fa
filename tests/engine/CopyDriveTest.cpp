/*
 * Checks that RecordCopyDrive, called from several threads at once, keeps a record of every copy
 * in the state under XDG_STATE_HOME, so CheckCopyDrive still finds each copy Same after the
 * records beside the copies are deleted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/CopyDrive.h"
#include "support/CScopedEnv.h"
#include "support/CTempDir.h"

namespace {

TEST(CopyDriveTest, RunsRecordingAtOnceLoseNoneOfEachOthersCopies)
{
    CTempDir dir;
    // Sends the state to the temporary directory instead of the user's own.
    const CScopedEnv state("XDG_STATE_HOME", dir.Path("state"));
    const std::string destination = dir.CreateDir("stick");
    constexpr int kRuns = 4;
    constexpr int kCopiesPerRun = 25;
    std::vector<std::thread> runs;
    for (int run = 0; run < kRuns; ++run) {
        // run is captured by value because the loop moves on before the thread reads it;
        // everything else outlives the join below.
        runs.emplace_back([&, run] {
            for (int copy = 0; copy < kCopiesPerRun; ++copy)
                RecordCopyDrive(destination + "/copy" + std::to_string(run) + "-" + std::to_string(copy));
        });
    }
    // All 4 × 25 = 100 records must be written before any is checked.
    for (std::thread& run : runs)
        run.join();

    // With the records beside the copies gone (the drive unplugged), only our state remembers them.
    std::filesystem::remove_all(destination + "/.zephyrcask");
    for (int run = 0; run < kRuns; ++run) {
        for (int copy = 0; copy < kCopiesPerRun; ++copy) {
            const std::string copyPath = destination + "/copy" + std::to_string(run) + "-" + std::to_string(copy);
            EXPECT_EQ(CheckCopyDrive(copyPath).verdict, EDriveCheck::Same) << copyPath;
        }
    }
}

} // namespace
