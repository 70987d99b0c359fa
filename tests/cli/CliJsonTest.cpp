/*
 * Checks the program's --json output through its command line, run against a temporary database
 * and temporary XDG folders. Names and paths that are not valid UTF-8 come with a "_base64" twin
 * holding their exact bytes. The helpers rebuild each field's bytes as a script would and compare
 * them with the paths the test created. One test sends awkward file names through the item listing
 * and a dry-run plan; the other checks that a plan with thousands of changes lists each once and
 * still holds the item after it.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

#include "support/CTempDir.h"
#include "support/RunProgram.h"

namespace {

// Decodes standard base64: each letter adds 6 bits and a byte is emitted once 8 are pending, so 4
// letters give 3 bytes, and 2 letters give one byte with 4 bits left over and dropped.
std::string DecodeBase64(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    // Everything from the first '=' on is padding and is cut off before decoding.
    for (const char letter : text.substr(0, text.find('='))) {
        // bits is unsigned, so old high bits shifted out are discarded with defined behaviour;
        // only the low count bits are still pending.
        bits = bits << 6 | static_cast<std::uint32_t>(kAlphabet.find(letter));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return bytes;
}

// What a script does with a name or path: the exact bytes from its "_base64" twin when there is one,
// otherwise the UTF-8 of the text.
std::string FieldBytes(const nlohmann::json& object, const std::string& key)
{
    const auto exact = object.find(key + "_base64");
    // at throws when neither the key nor its twin is present.
    return exact == object.end() ? object.at(key).get<std::string>() : DecodeBase64(exact->get<std::string>());
}

class CliJsonTest : public ::testing::Test
{
protected:
    CProgramResult Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--database", m_db.Path()});
        // XDG_CONFIG_HOME and XDG_DATA_HOME point into the test's own temporary folder.
        return RunProgram(ZC_CLI_PATH, args,
                          {{"XDG_CONFIG_HOME", m_files.Path("config")}, {"XDG_DATA_HOME", m_files.Path("data")}});
    }

    // Runs the command, which must succeed, and reads what it printed as JSON.
    nlohmann::json Json(const std::vector<std::string>& args) const
    {
        const CProgramResult result = Cli(args);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value;
        // parse throws if the output is not JSON.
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
        // utf8 says whether the name is valid UTF-8, and so whether it must come back without a
        // _base64 twin.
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
    // Each name becomes its own item, added in table order, which the checks below rely on when
    // they index items by position.
    for (const auto& name : names) {
        const CProgramResult added =
            Cli({"add", "Docs", m_files.CreateFile("src/" + name.name, "x"), m_files.Path("save")});
        ASSERT_EQ(added.nExitCode, 0) << name.what << ": " << added.strErr;
    }

    const nlohmann::json items = Json({"items", "Docs", "--json"});
    ASSERT_EQ(items.size(), std::size(names));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i].what);
        EXPECT_EQ(FieldBytes(items[i], "from"), m_files.Path("src/" + names[i].name));
        EXPECT_EQ(FieldBytes(items[i], "to"), m_files.Path("save/" + names[i].name));
        // Only names that are not valid UTF-8 get a from_base64 twin.
        EXPECT_EQ(items[i].contains("from_base64"), !names[i].utf8) << "valid UTF-8 is written as it is";
    }

    const nlohmann::json plan = Json({"backup", "Docs", "--dry-run", "--json"});
    ASSERT_EQ(plan["items"].size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i].what);
        const nlohmann::json& item = plan["items"][i];
        EXPECT_EQ(FieldBytes(item, "from"), m_files.Path("src/" + names[i].name));
        EXPECT_EQ(FieldBytes(item, "to"), m_files.Path("save/" + names[i].name));
        // A single file item yields exactly one change, at its destination path.
        ASSERT_EQ(item["changes"].size(), 1u);
        EXPECT_EQ(FieldBytes(item["changes"][0], "path"), m_files.Path("save/" + names[i].name));
    }
}

TEST_F(CliJsonTest, APlanOfThousandsOfChangesHoldsEachOneAndTheItemAfterIt)
{
    constexpr int kFiles = 3000;
    // The expected set holds the destination folder itself plus each of the 3000 files, 3001 paths
    // in all.
    std::set<std::string> expected = {m_files.Path("save/Many")};
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "file " + std::to_string(i);
        m_files.CreateFile("Many/" + name, std::to_string(i));
        expected.insert(m_files.Path("save/Many/" + name));
    }
    const std::string gone = m_files.CreateFile("gone.txt", "");
    m_files.CreateDir("save");
    ASSERT_EQ(Cli({"new", "Docs"}).nExitCode, 0);
    ASSERT_EQ(Cli({"add", "Docs", m_files.Path("Many"), m_files.Path("save")}).nExitCode, 0);
    ASSERT_EQ(Cli({"add", "Docs", gone, m_files.Path("save")}).nExitCode, 0);
    // gone was added while it existed and is deleted now, so the second item's source is missing
    // when the plan is made.
    ASSERT_EQ(::unlink(gone.c_str()), 0);

    const nlohmann::json plan = Json({"backup", "Docs", "--dry-run", "--json"});
    ASSERT_EQ(plan["items"].size(), 2u);
    const nlohmann::json& many = plan["items"][0];
    std::set<std::string> paths;
    for (const nlohmann::json& change : many["changes"]) {
        EXPECT_EQ(change["change"], "created");
        paths.insert(FieldBytes(change, "path"));
    }
    // Comparing the count with the set's size catches a change listed twice, which the set alone
    // would merge.
    EXPECT_EQ(many["changes"].size(), expected.size()) << "each change once";
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(many["copied"], true);
    // files.created counts only files, 3000, while changes also hold the folder.
    EXPECT_EQ(many["files"]["created"], kFiles);

    // The missing item is still in the plan, not copied, with a reason naming its path and no
    // changes.
    const nlohmann::json& missing = plan["items"][1];
    EXPECT_EQ(FieldBytes(missing, "from"), gone);
    EXPECT_EQ(missing["copied"], false);
    EXPECT_NE(missing["reason"].get<std::string>().find(gone), std::string::npos);
    EXPECT_TRUE(missing["changes"].empty());
}
