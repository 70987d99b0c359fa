/*
 * Declares gtest's printers, with the three record types declared ahead so this header needs only
 * iosfwd.
 */
#pragma once

#include <iosfwd>

struct CDifference;
struct CLogRecord;
struct CProfileItem;

// Readable values in test failures.
void PrintTo(const CDifference& difference, std::ostream* out);
void PrintTo(const CLogRecord& record, std::ostream* out);
void PrintTo(const CProfileItem& item, std::ostream* out);
