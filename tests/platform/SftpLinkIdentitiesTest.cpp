#include <gtest/gtest.h>

#include "platform/SftpLinkIdentities.h"

namespace {

TEST(SftpLinkIdentitiesTest, ALinkedNameIsItsFilesAndFollowsRenamesOfItAndOfTheFoldersAboveIt)
{
    CSftpLinkIdentities links;
    links.Linked("/c/a/file", "/c/a/.tmp");
    links.Linked("/c/ab/file", "/c/ab/.tmp");
    EXPECT_EQ(links.Of("/c/a/.tmp"), PathIdentity("/c/a/file"));
    EXPECT_EQ(links.Of("/c/a/file"), PathIdentity("/c/a/file"));

    links.Moved("/c/a/.tmp", "/c/a/second");
    EXPECT_FALSE(links.IsLinked("/c/a/.tmp"));
    EXPECT_EQ(links.Of("/c/a/second"), PathIdentity("/c/a/file"));

    // A folder's rename takes the names below it along, and only those ("/c/ab" is not below "/c/a").
    links.Moved("/c/a", "/c/z");
    EXPECT_EQ(links.Of("/c/z/second"), PathIdentity("/c/a/file"));
    EXPECT_EQ(links.Of("/c/a/second"), PathIdentity("/c/a/second"));
    EXPECT_EQ(links.Of("/c/ab/.tmp"), PathIdentity("/c/ab/file"));

    // What a rename replaces, or a removal takes, is known by its path again.
    links.Moved("/c/other", "/c/z/second");
    EXPECT_EQ(links.Of("/c/z/second"), PathIdentity("/c/z/second"));
    links.Removed("/c/ab/.tmp");
    EXPECT_FALSE(links.IsLinked("/c/ab/.tmp"));
}

} // namespace
