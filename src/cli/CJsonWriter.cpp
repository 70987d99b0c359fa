/*
 * Streams JSON by keeping one closing bracket per open object or array in m_strClosers, innermost
 * last, and a flag saying whether the innermost one holds a value yet. Every value, keyed or not,
 * first passes through NextValue, which writes the separating comma and an indented new line, so
 * each Begin must be paired with one End.
 */
#include "cli/CJsonWriter.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/Base64.h"
#include "cli/Utf8.h"

void CJsonWriter::BeginObject()
{
    NextValue();
    Open('{', '}');
}

void CJsonWriter::BeginObject(std::string_view key)
{
    Key(key);
    Open('{', '}');
}

void CJsonWriter::BeginArray()
{
    NextValue();
    Open('[', ']');
}

void CJsonWriter::BeginArray(std::string_view key)
{
    Key(key);
    Open('[', ']');
}

void CJsonWriter::End()
{
    // Needs an open object or array; each End matches the latest Begin still open.
    const char closing = m_strClosers.back();
    m_strClosers.pop_back();
    // An empty one stays on its line: "[]".
    if (!m_bEmpty)
        NewLine();
    m_out << closing;
    // Once closed, this one counts as a value of the one around it, so that one's next value is
    // preceded by a comma.
    m_bEmpty = false;
    if (m_strClosers.empty())
        m_out << '\n';
}

void CJsonWriter::Text(std::string_view key, std::string_view bytes)
{
    Key(key);
    String(bytes);
    // For bytes that are not UTF-8, a second member follows the first: key "name" also gives
    // "name_base64".
    if (IsUtf8(bytes))
        return;
    Key(std::string(key) + "_base64");
    String(Base64(bytes));
}

void CJsonWriter::Number(std::string_view key, std::uint64_t value)
{
    Key(key);
    m_out << value;
}

void CJsonWriter::Bool(std::string_view key, bool value)
{
    Key(key);
    m_out << (value ? "true" : "false");
}

void CJsonWriter::Key(std::string_view key)
{
    NextValue();
    String(key);
    m_out << ": ";
}

void CJsonWriter::NextValue()
{
    // A value at the top has nothing before it to separate from and starts on the current line.
    if (m_strClosers.empty())
        return;
    if (!m_bEmpty)
        m_out << ',';
    NewLine();
    m_bEmpty = false;
}

void CJsonWriter::Open(char opening, char closing)
{
    m_out << opening;
    m_strClosers += closing;
    m_bEmpty = true;
}

void CJsonWriter::NewLine()
{
    m_out << '\n';
    // Indents two spaces per open object or array: a member of an object inside an array gets
    // four.
    for (std::size_t depth = 0; depth < m_strClosers.size(); ++depth)
        m_out << "  ";
}

void CJsonWriter::String(std::string_view text)
{
    // nlohmann's escaping; the replacement only ever meets text that Text gives exactly beside it.
    m_out << nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
