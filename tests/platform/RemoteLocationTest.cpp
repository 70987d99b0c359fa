#include <gtest/gtest.h>

#include "platform/RemoteLocation.h"

// Each way a person writes a folder on another machine gives the user, host, port and folder ssh is
// asked for, and is shown again in a form that gives the same back.
TEST(RemoteLocationTest, EachWrittenFormNamesItsMachineAndFolderAndIsShownAgainAsTheSame)
{
    struct CCase
    {
        const char* text;
        // Fields are in the order user, host, port, folder; an empty user means none was written.
        CRemoteLocation location;
        const char* shown;
    };
    const CCase cases[] = {
        {"nas:/backups", {"", "nas", 0, "/backups"}, "nas:/backups"},
        {"ann@nas:/backups/home", {"ann", "nas", 0, "/backups/home"}, "ann@nas:/backups/home"},
        {"nas:backups", {"", "nas", 0, "backups"}, "nas:backups"},
        {"ann@nas:/a@b:c", {"ann", "nas", 0, "/a@b:c"}, "ann@nas:/a@b:c"},
        {"[::1]:/srv/copy", {"", "::1", 0, "/srv/copy"}, "[::1]:/srv/copy"},
        {"sftp://nas/backups", {"", "nas", 0, "/backups"}, "nas:/backups"},
        {"sftp://ann@nas:2222/backups", {"ann", "nas", 2222, "/backups"}, "sftp://ann@nas:2222/backups"},
        {"sftp://nas:2222/~/backups", {"", "nas", 2222, "backups"}, "sftp://nas:2222/~/backups"},
        {"sftp://ann@[fe80::1]:22/x", {"ann", "fe80::1", 22, "/x"}, "sftp://ann@[fe80::1]:22/x"},
        {"sftp://nas/", {"", "nas", 0, "/"}, "nas:/"},
    };
    for (const CCase& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_TRUE(LooksRemote(entry.text));
        std::string error;
        const std::optional<CRemoteLocation> location = ParseRemoteLocation(entry.text, &error);
        ASSERT_TRUE(location.has_value()) << error;
        EXPECT_EQ(*location, entry.location);
        EXPECT_EQ(RemoteLocationText(*location), entry.shown);
        // Parsing the shown form again must give the first location back, so nothing is lost in
        // showing it.
        EXPECT_EQ(ParseRemoteLocation(entry.shown, &error), entry.location) << error;
    }
}

// Local paths are never taken for remote ones, and remote ones that cannot be reached say why.
TEST(RemoteLocationTest, LocalPathsAreNotRemoteAndBadLocationsSayWhatIsWrong)
{
    // A colon after a slash, or inside a bare relative path, does not make a path remote, and
    // neither does the empty string.
    for (const char* local : {"/media/stick/backup", "/home/ann/a:b", "relative/a:b", "backups", ""})
        EXPECT_FALSE(LooksRemote(local)) << local;
    const std::pair<const char*, const char*> bad[] = {
        {"nas:", "it names no folder after the colon: write host:/folder"},
        {":/backups", "it names no machine"},
        {"@nas:/backups", "it names no user before the \"@\""},
        {"[::1/x:/y", "its \"[\" before the address is never closed by \"]\""},
        {"[::1]/x", "a colon must follow the machine's name: write host:/folder"},
        {"sftp://nas", "it names no folder after the machine: write sftp://host/folder"},
        {"sftp://nas:port/x", "its port is not a number from 1 to 65535"},
        {"sftp://nas:70000/x", "its port is not a number from 1 to 65535"},
        {"sftp://nas:/x", "its port is not a number from 1 to 65535"},
        {"sftp:///x", "it names no machine"},
    };
    for (const auto& [text, reason] : bad) {
        std::string error;
        EXPECT_EQ(ParseRemoteLocation(text, &error), std::nullopt) << text;
        // Every error reads: the input in quotes, then "is no location on another machine:", the
        // reason, and a full stop.
        EXPECT_EQ(error, "\"" + std::string(text) + "\" is no location on another machine: " + reason + ".");
    }
}
