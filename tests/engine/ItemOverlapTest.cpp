/*
 * Checks the overlap checks that keep a backup from copying into itself or into another item's
 * copy. FindOverlap compares source and destination by what they are on disk, through links, '..'
 * and hard links, and places a destination not yet made by the part of it that exists.
 * FindSharedDestination and FindSharedDestinations find an earlier item whose to-path equals,
 * holds or lies inside a given one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/ItemOverlap.h"
#include "support/CTempDir.h"

TEST(ItemOverlap, ComparesRealIdentitiesNotSpellings)
{
    CTempDir dir;
    dir.CreateFile("data/sub/file", "x");
    dir.CreateFile("other/file", "y");
    ::symlink(dir.Path("data").c_str(), dir.Path("alias").c_str());
    ::link(dir.Path("other/file").c_str(), dir.Path("hardlink").c_str());
    // Hard links count as the same entry, and a destination reached through a link or '..' counts
    // as inside the source. A path below a missing source counts as no overlap.
    const struct
    {
        std::string source;
        std::string destination;
        EOverlap expected;
    } cases[] = {
        {dir.Path("data"), dir.Path("data"), EOverlap::Same},
        {dir.Path("data"), dir.Path("data/sub/.."), EOverlap::Same},
        {dir.Path("other/file"), dir.Path("hardlink"), EOverlap::Same},
        {dir.Path("data"), dir.Path("data/sub/copy"), EOverlap::DestinationInsideSource},
        {dir.Path("data"), dir.Path("alias/sub/copy"), EOverlap::DestinationInsideSource},
        {dir.Path("data"), dir.Path("alias/not/yet/made"), EOverlap::DestinationInsideSource},
        {dir.Path("data"), dir.Path("other/../data/new"), EOverlap::DestinationInsideSource},
        {dir.Path("data/sub"), dir.Path("data"), EOverlap::SourceInsideDestination},
        {dir.Path("alias/sub/file"), dir.Path("data"), EOverlap::SourceInsideDestination},
        {dir.Path("data/sub/file"), "/", EOverlap::SourceInsideDestination},
        {dir.Path("data"), dir.Path("other/data"), EOverlap::None},
        {dir.Path("data"), dir.Path("data2"), EOverlap::None},
        {dir.Path("missing"), dir.Path("missing/inside"), EOverlap::None},
        // A link is copied as a link, so nothing is copied into the folder it points to.
        {dir.Path("alias"), dir.Path("data/copy of the link"), EOverlap::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindOverlap(c.source, c.destination), c.expected) << c.source << " -> " << c.destination;
}

TEST(ItemOverlap, FindsTheItemThatAlreadyCopiesToAPathOrAroundIt)
{
    CTempDir dir;
    dir.CreateDir("save/Letters");
    ::symlink(dir.Path("save").c_str(), dir.Path("alias").c_str());
    // Item 0 copies a file and item 1 a folder; both to-paths lie in save, which can also be
    // reached through alias.
    const std::vector<CProfileItem> items{{"/one/report", dir.Path("save/report"), EItemKind::File},
                                          {"/one/Letters", dir.Path("save/Letters"), EItemKind::Folder}};
    // save and / hold both to-paths and give 0, the first item. save/reports and save/Letter share
    // only leading characters, not a folder, and give -1.
    const struct
    {
        std::string toPath;
        int expected;
    } cases[] = {
        {dir.Path("save/report"), 0},
        {dir.Path("save/./report"), 0},
        {dir.Path("alias/report"), 0},
        {dir.Path("save/not made/../report"), 0},
        {dir.Path("save/Letters/"), 1},
        {dir.Path("save/Letters/2023/report"), 1},
        {dir.Path("save"), 0},
        {"/", 0},
        {dir.Path("save/reports"), -1},
        {dir.Path("save/Letter"), -1},
        {dir.Path("elsewhere/report"), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSharedDestination(items, c.toPath), c.expected) << c.toPath;
    // With no items there is nothing to share, so the result is -1.
    EXPECT_EQ(FindSharedDestination({}, dir.Path("save/report")), -1);
}

TEST(ItemOverlap, EachToPathOfAProfileNamesTheFirstEarlierOneItShares)
{
    CTempDir dir;
    dir.CreateDir("save");
    // Each path is checked against the ones before it. save (index 4) holds save/a first, so it
    // gives 0, while save/c lies inside save and gives 4.
    EXPECT_EQ(
        FindSharedDestinations({dir.Path("save/a"), dir.Path("save/b"), dir.Path("save/a"), dir.Path("save/b/inside"),
                                dir.Path("save"), dir.Path("save/c"), dir.Path("other")}),
        (std::vector<int>{-1, -1, 0, 1, 0, 4, -1}));
}
