/*
 * Lets gtest print the engine's and store's records in failure messages: each printer writes its
 * fields in order as quoted strings inside braces, and an item's kind as a bare word.
 */
#include "support/Printers.h"

#include <ostream>

#include "engine/Difference.h"
#include "store/CBackupLog.h"
#include "store/ProfileFile.h"

void PrintTo(const CDifference& difference, std::ostream* out)
{
    *out << "{\"" << difference.strWhat << "\", \"" << difference.strPath << "\", \"" << difference.strDetail << "\"}";
}

void PrintTo(const CLogRecord& record, std::ostream* out)
{
    *out << "{\"" << record.strType << "\", \"" << record.strDateTime << "\", \"" << record.strProfile << "\", \""
         << record.strFiles << "\", \"" << record.strFolders << "\"}";
}

void PrintTo(const CProfileItem& item, std::ostream* out)
{
    *out << "{\"" << item.strFrom << "\", \"" << item.strTo << "\", "
         << (item.kind == EItemKind::Folder ? "folder" : "file") << "}";
}
