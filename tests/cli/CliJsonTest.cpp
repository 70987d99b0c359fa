#include <cstdint>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

// What a script does with a name or path: the exact bytes from its "_base64" twin when there is one,
// otherwise the UTF-8 of the text.
std::string DecodeBase64(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char letter : text.substr(0, text.find('='))) {
        bits = bits << 6 | static_cast<std::uint32_t>(kAlphabet.find(letter));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return bytes;
}

std::string Bytes(const nlohmann::json& object, const std::string& key)
{
    const auto exact = object.find(key + "_base64");
    return exact == object.end() ? object.at(key).get<std::string>() : DecodeBase64(exact->get<std::string>());
}

class CliJsonTest : public ::testing::Test
{
protected:
    CProgramResult Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--database", m_db.Path()});
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")}});
    }

    // Runs the command, which must succeed, and reads what it printed as JSON.
    nlohmann::json Json(const std::vector<std::string>& args) const
    {
        const CProgramResult result = Cli(args);
        EXPECT_EQ(result.nExitCode, 0) << result.strErr;
        return nlohmann::json::parse(result.strOut);
    }

    CTempDir m_db;
    CTempDir m_files;
};

} // namespace

TEST_F(CliJsonTest, NamesComeBackByteForByte)
{
    const struct
    {
        const char* what;
        std::string name;
        bool utf8;
    } names[] = {
        {"bytes that are not UTF-8", "\xFF\xFE.txt", false},
        {"two-, three- and four-byte UTF-8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81.txt", true},
        {"a surrogate in UTF-8's form", "\xED\xA0\x80.txt", false},
        {"an overlong slash", "\xC0\xAF.txt", false},
        {"a sequence cut short", "cut \xE2\x82.txt", false},
        {"JSON's own escapes", "\"quoted\" back\\slash\ttab\x01.txt", true},
    };
    ASSERT_EQ(Cli({"new", "Docs"}).nExitCode, 0);
    m_files.CreateDir("save");
    for (const auto& name : names) {
        const CProgramResult added =
            Cli({"add", "Docs", m_files.CreateFile("src/" + name.name, "x"), m_files.Path("save")});
        ASSERT_EQ(added.nExitCode, 0) << name.what << ": " << added.strErr;
    }

    const nlohmann::json items = Json({"items", "Docs", "--json"});
    ASSERT_EQ(items.size(), std::size(names));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i].what);
        EXPECT_EQ(Bytes(items[i], "from"), m_files.Path("src/" + names[i].name));
        EXPECT_EQ(Bytes(items[i], "to"), m_files.Path("save/" + names[i].name));
        EXPECT_EQ(items[i].contains("from_base64"), !names[i].utf8) << "valid UTF-8 is written as it is";
    }
}
