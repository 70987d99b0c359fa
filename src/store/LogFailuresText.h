#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/RunFailures.h"

// The failed items of one failed run, under the key of its log record: the record's type, date-time and
// profile, and which of the log's records with those three it is (from 1), since two runs of a profile
// may end within the same second.
struct CLogFailuresEntry
{
    std::string strType;
    std::string strDateTime;
    std::string strProfile;
    int nOccurrence = 1;
    std::vector<CItemFailure> failures;

    bool operator==(const CLogFailuresEntry&) const = default;
};

// The failures file is text, one value a line after its tag, a tab between fields:
//
//   ZCLogFailures 1
//   run<TAB>B<TAB>12/3/2026 14:5:9<TAB>Photos<TAB>1
//   item<TAB>/home/ann/Photos
//   problem<TAB>Cannot find /home/ann/Photos ! File not saved.
//
// Each value is escaped so that it keeps to its field whatever bytes it holds: a backslash as \\, tab,
// newline and carriage return as \t, \n and \r, any other control byte as \xHH. Other bytes, UTF-8 or
// not, stand as they are.
std::string EscapeText(std::string_view text);
// The bytes an escaped value stands for; empty when the escapes are not ours.
std::optional<std::string> UnescapeText(std::string_view escaped);

std::string FormatLogFailures(const std::vector<CLogFailuresEntry>& entries);

// What a failures file holds. A damaged line is passed over, and so are the item and problem lines that
// depended on it; the entries around it are kept. A first line that is not ours (another version's
// file) leaves nothing read.
struct CParsedLogFailures
{
    std::vector<CLogFailuresEntry> entries;
    int nFirstDamagedLine = 0; // counting from 1; 0 when every line was read
};
CParsedLogFailures ParseLogFailures(std::string_view text);
