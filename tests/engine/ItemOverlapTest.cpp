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
