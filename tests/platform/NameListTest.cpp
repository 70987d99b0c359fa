#include <gtest/gtest.h>
#include <string>

#include "platform/NameHashes.h"
#include "platform/NameList.h"

namespace {

const char* const kHeld[] = {"b", "ab", "a", "a b", "\xFF\xFEnot utf-8", "with\nnewline", "ä", "a\tb"};

} // namespace

// The note of a folder's names finds exactly the names it holds, however alike.
TEST(NameList, TheNoteOfNamesFindsExactNames)
{
    CNameHashes noted;
    for (const char* name : kHeld)
        noted.Add(name);
    noted.Seal();
    for (const char* name : kHeld)
        EXPECT_TRUE(noted.Holds(name)) << name;
    for (const char* name : {"", "A", "a ", "abc", "\xFF", "c"})
        EXPECT_FALSE(noted.Holds(name)) << name;
}

// The packed list sorts in byte order, and splits without losing one.
TEST(NameList, ASortedListSplitsKeepingEveryName)
{
    CNameList names;
    for (const char* name : kHeld)
        names.Add(name);
    names.Sort();

    CNameList taken = names.TakeFrom(3);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(taken.size(), 5u);
    std::string all;
    for (std::size_t i = 0; i < names.size(); ++i)
        all += std::string(names[i]) + "|";
    for (std::size_t i = 0; i < taken.size(); ++i)
        all += std::string(taken[i]) + "|";
    EXPECT_EQ(all, "a|a\tb|a b|ab|b|with\nnewline|\xC3\xA4|\xFF\xFEnot utf-8|") << "byte order, nothing lost";
}
