#pragma once

#include <iosfwd>
#include <string>

class CBackupLog;
class CZephyrcaskDoc;

// The read-only commands. Each prints aligned columns, or a JSON array when asJson is set, and returns
// an exit code.
int PrintProfiles(const CZephyrcaskDoc& doc, bool asJson, std::ostream& out);
// The profiles' names alone, one a line in the same order, for shell completion.
int PrintProfileNames(const CZephyrcaskDoc& doc, std::ostream& out);
int PrintItems(const CZephyrcaskDoc& doc, const std::string& name, bool asJson, std::ostream& out, std::ostream& err);
// The log with its failed runs' items: in columns, a failed run's row marked FAILED and followed by its
// items and their problems, indented; in JSON, a failed run's record with its "failures". A failures
// file that cannot be read is reported, and the log is printed without what it could not give.
int PrintLog(const CZephyrcaskDoc& doc, const CBackupLog& log, bool asJson, std::ostream& out);
