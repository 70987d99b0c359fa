#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Rows printed as columns aligned for a person to read; the first row is the heading.
class CTextTable
{
public:
    explicit CTextTable(std::vector<std::string> headings);

    void AddRow(std::vector<std::string> cells);
    void Print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> m_rows;
};
