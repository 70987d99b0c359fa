/*
 * Checks the SFTP wire helpers and how ssh is launched. Packets are framed as a length, a type
 * byte and big-endian fields. Attributes written by WriteAttributes read back unchanged, and every
 * truncation of them is rejected. Remote paths are normalised by their text alone, and
 * SshArguments builds the ssh command line from a target and the ZEPHYRCASK_SSH variable.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/SftpAttributes.h"
#include "platform/SftpDescriptors.h"
#include "platform/SftpPacket.h"
#include "platform/SshProcess.h"
#include "support/Bytes.h"
#include "support/CScopedEnv.h"

namespace {

TEST(SftpPacketTest, APacketIsItsLengthTypeAndBigEndianFields)
{
    Sftp::CWriter fields;
    fields.Uint32(7).String("h").Uint64(0x0102030405060708ull);
    // The leading length 0x12 = 18 counts the type byte (05) plus 4 bytes for 7, 4 for the
    // string's length, 1 for 'h' and 8 for the 64-bit value; it leaves out its own four bytes.
    EXPECT_EQ(Hex(Sftp::Packet(Sftp::kRead, fields.Bytes())),
              Hex(Bytes("00 00 00 12 05 00 00 00 07 00 00 00 01 68 01 02 03 04 05 06 07 08")));
}

TEST(SftpPacketTest, AttributesReadBackAsWrittenAndFailCleanlyAtEveryShorterLength)
{
    CSftpChange change;
    // 5000000000 is above 2^32, so the size only survives the round trip in the full 64-bit field.
    change.size = 5000000000ull;
    change.owner = {1000, 100};
    change.mode = S_IFREG | 0640;
    change.times = {1500000000, 1600000000};
    Sftp::CWriter writer;
    WriteAttributes(change, writer);
    const std::string& bytes = writer.Bytes();

    struct stat st = {};
    Sftp::CReader whole(bytes);
    ASSERT_TRUE(ReadAttributes(whole, &st));
    EXPECT_EQ(whole.Left(), 0U);
    EXPECT_EQ(st.st_size, 5000000000);
    EXPECT_EQ(st.st_uid, 1000U);
    EXPECT_EQ(st.st_gid, 100U);
    EXPECT_EQ(st.st_mode, S_IFREG | 0640U);
    EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    // Each proper prefix, from empty to one byte short, must make ReadAttributes return false
    // rather than read past the end.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Sftp::CReader cut(std::string_view(bytes).substr(0, length));
        EXPECT_FALSE(ReadAttributes(cut, &st)) << "cut at " << length;
    }
}

TEST(SftpPacketTest, RemotePathsAreResolvedByTheirNamesAlone)
{
    // Normalising never asks the server: '..' above the root stays '/', a leading '..' of a
    // relative path is kept, and an empty path becomes '.'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/../c", "/a/c"}, {"/a//b/./", "/a/b"},       {"/..", "/"}, {"/a/..", "/"}, {"a/../..", ".."}, {"", "."},
        {"../x", "../x"},      {"/a/b/c/../../d", "/a/d"},
    };
    for (const auto& [path, normal] : cases)
        EXPECT_EQ(NormalRemotePath(path), normal) << path;
}

TEST(SftpPacketTest, SshIsStartedAsThePersonWouldWithItsProgramReplacedByTheEnvironment)
{
    CSshTarget target;
    target.strHost = "backup.example";
    target.nPort = 2222;
    target.strUser = "ann";
    const std::vector<std::string> timeouts = {"-o", "ConnectTimeout=10", "-o", "ServerAliveInterval=15",
                                               "-o", "ServerAliveCountMax=4", "-o", "StrictHostKeyChecking=yes",
                                               "-s"};
    std::vector<std::string> expected = {"ssh", "-o", "BatchMode=yes"};
    expected.insert(expected.end(), timeouts.begin(), timeouts.end());
    expected.insert(expected.end(), {"-p", "2222", "-l", "ann", "--", "backup.example", "sftp"});
    {
        // An empty variable counts as unset, so the default 'ssh' is used, with BatchMode and the
        // port and user options.
        const CScopedEnv none("ZEPHYRCASK_SSH", "");
        EXPECT_EQ(SshArguments(target), expected);
    }
    // The double space gives no empty argument, and the space inside the config path splits it as
    // well.
    const CScopedEnv custom("ZEPHYRCASK_SSH", "/opt/ssh  -F /tmp/my config");
    // Port 0, an empty user and bBatchMode false each leave their option out; the timeout options
    // and '-s' stay.
    target.nPort = 0;
    target.strUser.clear();
    target.bBatchMode = false;
    expected = {"/opt/ssh", "-F", "/tmp/my", "config"};
    expected.insert(expected.end(), timeouts.begin(), timeouts.end());
    expected.insert(expected.end(), {"--", "backup.example", "sftp"});
    EXPECT_EQ(SshArguments(target), expected) << "split on spaces, as RSYNC_RSH is";
}

} // namespace
