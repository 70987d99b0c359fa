#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Writes one JSON document as it goes, indented by two spaces, so that no list waits whole in memory.
// A value at the top or in an array is begun without a key, a member of an object with one; End
// closes the innermost object or array, and the document's last one ends its line.
class CJsonWriter
{
public:
    explicit CJsonWriter(std::ostream& out) : m_out(out) {}

    void BeginObject();
    void BeginObject(std::string_view key);
    void BeginArray();
    void BeginArray(std::string_view key);
    void End();

    // Names and paths are bytes. Valid UTF-8 is written as it is; other bytes are written readable,
    // each bad sequence as U+FFFD, and exactly in a second member, key + "_base64". Not the lone
    // surrogates ("\udcff") of Python's surrogateescape: nlohmann rejects them, jq and Go turn them into
    // U+FFFD; with base64 the document stays valid for every reader and is one call to undo anywhere.
    void Text(std::string_view key, std::string_view bytes);
    void Number(std::string_view key, std::uint64_t value);
    void Bool(std::string_view key, bool value);

private:
    void Key(std::string_view key);
    void NextValue();
    void Open(char opening, char closing);
    void NewLine();
    void String(std::string_view text);

    std::ostream& m_out;
    std::string m_strClosers; // the closing bracket of each open object or array, innermost last
    bool m_bEmpty = true;     // the innermost one holds nothing yet
};
