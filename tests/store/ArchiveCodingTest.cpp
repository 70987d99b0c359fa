/*
 * Tests the archive value coding without any files. PutArchiveInt and PutArchiveString append
 * bytes to a string. GetArchiveInt and GetArchiveString read them back from a CMemoryByteSource
 * that advances as each value is taken. Hex and Bytes convert between raw bytes and spaced hex
 * text, so expected encodings can be written out. The cases pin the integer byte order, each
 * string length prefix form, the wide forms that other writers produce, refusal of cut or
 * oversized input without touching the output, and that a read consumes exactly one value's bytes.
 */
#include <gtest/gtest.h>

#include "store/ArchiveCoding.h"
#include "support/Bytes.h"

namespace {

std::string EncodedInt(std::int32_t value)
{
    std::string bytes;
    PutArchiveInt(&bytes, value);
    return bytes;
}

std::string EncodedString(const std::string& value)
{
    std::string bytes;
    PutArchiveString(&bytes, value);
    return bytes;
}

// Decodes one string from the start of bytes. The result is false on any failure, and the tests
// expect value to be left as it was in that case.
bool Decode(const std::string& bytes, std::string* value)
{
    CMemoryByteSource source(bytes);
    return GetArchiveString(source, value);
}

} // namespace

TEST(ArchiveCoding, IntegersAreFourBytesLeastSignificantFirst)
{
    const struct
    {
        std::int32_t value;
        const char* bytes;
    } cases[] = {
        {1, "01 00 00 00"},    {-1, "FF FF FF FF"},        {0, "00 00 00 00"},
        {1999, "CF 07 00 00"}, {INT32_MAX, "FF FF FF 7F"}, {INT32_MIN, "00 00 00 80"},
    };
    // 1999 is 0x07CF, so it encodes as CF 07 00 00. Negative values are two's complement, so -1 is
    // four FF bytes and INT32_MIN ends in 80.
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(EncodedInt(c.value)), c.bytes) << c.value;
        const std::string bytes = Bytes(c.bytes);
        CMemoryByteSource source(bytes);
        std::int32_t decoded = 0;
        ASSERT_TRUE(GetArchiveInt(source, &decoded));
        EXPECT_EQ(decoded, c.value);
    }
}

TEST(ArchiveCoding, StringPrefixTakesTheFormItsLengthNeeds)
{
    EXPECT_EQ(Hex(EncodedString("abc")), "03 61 62 63");
    EXPECT_EQ(Hex(EncodedString("")), "00");
    const struct
    {
        std::size_t length;
        const char* prefix;
    } cases[] = {
        {254, "FE"},
        {255, "FF FF 00"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
        {70000, "FF FF FF 70 11 01 00"},
    };
    // The one-byte form holds lengths up to 254. FF followed by a 16-bit length holds up to 65533,
    // because FF FF in that slot escapes to a 32-bit length and FF FE marks a wide string. So 255
    // becomes FF FF 00, and 65534, which is FF FE, already needs FF FF FF and four bytes.
    for (const auto& c : cases) {
        const std::string value(c.length, 'x');
        const std::string encoded = EncodedString(value);
        const std::string prefix = Bytes(c.prefix);
        EXPECT_EQ(Hex(encoded.substr(0, prefix.size())), c.prefix) << c.length;
        // The characters follow the prefix directly, so the whole encoding is exactly the prefix
        // size plus the length.
        EXPECT_EQ(encoded.size(), prefix.size() + c.length);
        std::string decoded;
        ASSERT_TRUE(Decode(encoded, &decoded)) << c.length;
        EXPECT_EQ(decoded, value);
    }
}

TEST(ArchiveCoding, ReadsEveryPrefixFormOtherWritersUse)
{
    // Forms a writer may choose although ours never does: a long prefix for a short string.
    const struct
    {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"FF 03 00 61 62 63", "abc"},
        {"FF FF FF 03 00 00 00 61 62 63", "abc"},
        {"FF FF FF 00 00 00 00", ""},
        {"FF FE FF 02 61 00 62 00", "ab"},
        {"FF FE FF 00", ""},
        {"FF FE FF FF 02 00 61 00 62 00", "ab"},
        {"FF FE FF FF FF FF 01 00 00 00 E9 00", "\xC3\xA9"},
        {"FF FE FF 02 3D D8 00 DE", "\xF0\x9F\x98\x80"}, // a surrogate pair
        {"FF FE FF 02 00 D8 41 00", "\xEF\xBF\xBD"
                                    "A"}, // a lone high surrogate
        {"FF FE FF 01 AC 20", "\xE2\x82\xAC"},
    };
    // The wide form starts FF FE FF, then gives a length in 16-bit units in any of the three
    // prefix forms, then little-endian UTF-16 units that come back as UTF-8. The surrogate-pair
    // case counts 2 units for one character.
    for (const auto& c : cases) {
        std::string decoded;
        ASSERT_TRUE(Decode(Bytes(c.bytes), &decoded)) << c.bytes;
        EXPECT_EQ(decoded, c.text) << c.bytes;
    }
}

TEST(ArchiveCoding, EveryCutOfAValueFailsWithoutDeliveringIt)
{
    const std::string values[] = {
        EncodedString("abc"),
        EncodedString(std::string(300, 'y')),
        EncodedString(std::string(70000, 'z')),
        Bytes("FF FE FF 02 61 00 62 00"),
        Bytes("FF FE FF FF FF FF 01 00 00 00 E9 00"),
    };
    for (const std::string& whole : values) {
        // Cuts run from zero bytes up to one short of the whole value, so they fall in the prefix,
        // in the escape bytes and in the characters.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            std::string decoded = "untouched";
            EXPECT_FALSE(Decode(whole.substr(0, cut), &decoded)) << "cut at " << cut << " of " << whole.size();
            EXPECT_EQ(decoded, "untouched");
        }
    }
    const std::string integer = EncodedInt(7);
    // Fewer than four bytes must fail and leave the integer at 42.
    for (std::size_t cut = 0; cut < integer.size(); ++cut) {
        CMemoryByteSource source(std::string_view(integer).substr(0, cut));
        std::int32_t decoded = 42;
        EXPECT_FALSE(GetArchiveInt(source, &decoded));
        EXPECT_EQ(decoded, 42);
    }
}

TEST(ArchiveCoding, HugeLengthInASmallInputIsRefusedBeforeAnyAllocation)
{
    // 4 GiB and 8 GiB claims in a dozen bytes: a reader that believed them would allocate first.
    for (const char* bytes : {"FF FF FF FF FF FF FF 61", "FF FE FF FF FF FF FF FF FF FF 61 00"}) {
        std::string decoded;
        EXPECT_FALSE(Decode(Bytes(bytes), &decoded)) << bytes;
    }
}

TEST(ArchiveCoding, ReadingStopsAtTheLastValue)
{
    const std::string bytes = Bytes("03 61 62 63 2A 00 00 00 99 99");
    CMemoryByteSource source(bytes);
    std::string text;
    std::int32_t number = 0;
    ASSERT_TRUE(GetArchiveString(source, &text));
    ASSERT_TRUE(GetArchiveInt(source, &number));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(number, 42);
    // A 4-byte string and a 4-byte integer leave 2 of the 10 bytes unread.
    EXPECT_EQ(source.Remaining(), 2u);
}
