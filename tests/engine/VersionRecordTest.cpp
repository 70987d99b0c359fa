#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "engine/CVersionRecord.h"
#include "engine/VersionStamp.h"
#include "platform/Folders.h"
#include "support/CTempDir.h"

namespace {

TEST(VersionStampTest, NamesSortAsTimesAndOnlyStampsParse)
{
    EXPECT_EQ(VersionStampOf(0), "1970-01-01T00.00.00Z");
    const std::time_t times[] = {0, 951782400 /* 29 February 2000 */, 1797130800, 4102444799};
    std::string previous;
    for (const std::time_t when : times) {
        const std::string stamp = VersionStampOf(when);
        std::time_t parsed = -1;
        EXPECT_TRUE(ParseVersionStamp(stamp, &parsed)) << stamp;
        EXPECT_EQ(parsed, when) << stamp;
        EXPECT_LT(previous, stamp);
        previous = stamp;
    }
    for (const char* notAStamp : {"", "2026-12-13T03.00.00", "2026-12-13T3.00.00Z", "2026-02-30T00.00.00Z",
                                  "2026-12-13T24.00.00Z", "2026-12-13 03.00.00Z", "2026-12-13T03.00.00Z.run"}) {
        std::time_t parsed = -1;
        EXPECT_FALSE(ParseVersionStamp(notAStamp, &parsed)) << notAStamp;
    }
}

// Names with every byte a line or a field could be confused by.
const std::vector<std::string> kAwkwardNames = {
    "plain", "with\ttab", "with\nline break", "100% sure", "deep/er/file", "caf\xC3\xA9", "bad\xFF\xFE" "bytes", "end\tok"};

TEST(VersionRecordTest, WhatARunWroteDownIsReadBackFromAnyThread)
{
    const CTempDir dir;
    const CFd folder(OpenFolder(dir.Path()));
    CVersionRecord record;
    ASSERT_EQ(record.Start(SystemCalls(), folder.Get(), "run"), 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 2; ++thread) {
        threads.emplace_back([&record, thread] {
            for (std::size_t i = 0; i < kAwkwardNames.size(); ++i)
                record.AddCreated(kAwkwardNames[i] + std::to_string(thread));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(record.End(true), 0);

    CVersionRecord::CContent content;
    ASSERT_EQ(CVersionRecord::Read(SystemCalls(), folder.Get(), "run", &content), 0);
    EXPECT_TRUE(content.bEnded);
    EXPECT_TRUE(content.bSucceeded);
    std::vector<std::string> expected;
    for (int thread = 0; thread < 2; ++thread) {
        for (const std::string& name : kAwkwardNames)
            expected.push_back(name + std::to_string(thread));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(content.created.begin(), content.created.end());
    EXPECT_EQ(content.created, expected);
}

TEST(VersionRecordTest, ARecordCutAtAnyByteIsReadAsTheWholeLinesBeforeTheCut)
{
    const CTempDir dir;
    const CFd folder(OpenFolder(dir.Path()));
    CVersionRecord record;
    ASSERT_EQ(record.Start(SystemCalls(), folder.Get(), "run"), 0);
    for (const std::string& name : kAwkwardNames)
        record.AddCreated(name);
    ASSERT_EQ(record.End(false), 0);
    const std::string text = ReadWholeFile(dir.Path("run"));

    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(text.size()) + " bytes");
        const CVersionRecord::CContent content = CVersionRecord::Parse(text.substr(0, cut));
        ASSERT_LE(content.created.size(), kAwkwardNames.size());
        EXPECT_EQ(content.created,
                  std::vector<std::string>(kAwkwardNames.begin(), kAwkwardNames.begin() + content.created.size()));
        EXPECT_EQ(content.bEnded, cut == text.size());
        EXPECT_FALSE(content.bSucceeded);
    }
}

} // namespace
