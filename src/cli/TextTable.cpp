/*
 * Collects rows of strings and prints them as columns, each padded to its widest cell plus two
 * spaces. Cells added after the headings have control characters replaced by '?'. Widths are
 * counted in UTF-8 characters rather than bytes, so non-ASCII text still lines up.
 */
#include "cli/TextTable.h"

#include <algorithm>
#include <ostream>

namespace {

// Control characters would break the lines and columns apart.
std::string Printable(std::string text)
{
    // Bytes below 0x20 and DEL become '?'; bytes from 0x80 up are kept, so UTF-8 sequences pass
    // through whole.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return text;
}

// Columns a text takes on a terminal: one per character (UTF-8 continuation bytes take none).
std::size_t DisplayWidth(const std::string& text)
{
    // Example: "é" is the bytes 0xC3 0xA9; only 0xC3 is counted, giving a width of 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

CTextTable::CTextTable(std::vector<std::string> headings)
{
    m_rows.push_back(std::move(headings));
}

void CTextTable::AddRow(std::vector<std::string> cells)
{
    for (std::string& cell : cells)
        cell = Printable(std::move(cell));
    m_rows.push_back(std::move(cells));
}

void CTextTable::Print(std::ostream& out) const
{
    // The headings fix the column count, and widths are taken over every row, the headings
    // included.
    std::vector<std::size_t> widths(m_rows.front().size(), 0);
    for (const auto& row : m_rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], DisplayWidth(row[column]));
    }
    for (const auto& row : m_rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size())
                line.append(widths[column] - DisplayWidth(row[column]) + 2, ' ');
        }
        out << line << '\n';
    }
}
