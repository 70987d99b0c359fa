#include <gtest/gtest.h>
#include <string>

#include "platform/NameList.h"

// The packed list finds exactly the names it holds, however alike, and splits without losing one.
TEST(NameList, SortedListFindsExactNamesAndASplitKeepsEveryName)
{
    CNameList names;
    const char* const held[] = {"b", "ab", "a", "a b", "\xFF\xFEnot utf-8", "with\nnewline", "ä", "a\tb"};
    for (const char* name : held)
        names.Add(name);
    names.Sort();
    for (const char* name : held)
        EXPECT_TRUE(names.Contains(name)) << name;
    for (const char* name : {"", "A", "a ", "abc", "\xFF", "c"})
        EXPECT_FALSE(names.Contains(name)) << name;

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
