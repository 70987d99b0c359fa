#include <gtest/gtest.h>

#include "platform/SshConfigHosts.h"
#include "support/CTempDir.h"

// The machines offered are the names of Host lines that are no pattern, each once, in the order written,
// those of included files where the Include stands; keywords are matched whatever their case, with "=" or
// blanks after them.
TEST(SshConfigHostsTest, NamesOfHostLinesWithoutPatternsInOrderWithIncludes)
{
    const CTempDir ssh;
    ssh.CreateFile("config.d/work", "Host build-server\n  HostName 10.0.0.7\nHost *.corp\n");
    ssh.CreateFile("config.d/home", "host=media\n");
    const struct
    {
        std::string config;
        std::vector<std::string> hosts;
    } cases[] = {
        {"", {}},
        {"Host nas\n  HostName 192.168.1.2\n  User ann\n\nHost backup vps !old\n", {"nas", "backup", "vps"}},
        {"Host *\n  ServerAliveInterval 30\nHost web-? *.example.org\nMatch host nas\n", {}},
        {"HOST nas\nHost=\"quoted\"\n  # Host commented\nHost nas\n", {"nas", "quoted"}},
        {"Host first\nInclude config.d/work\nHost last\n", {"first", "build-server", "last"}},
        {"Include " + ssh.Path("config.d") + "/*\n", {"media", "build-server"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(HostsOfConfig(c.config, ssh.Path()), c.hosts);
    }
}
