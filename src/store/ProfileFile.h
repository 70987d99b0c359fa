#pragma once

#include <string>
#include <vector>

class CArchive;
class CZephyrcaskDoc;

enum class EItemKind
{
    File = 0,
    Folder = 1
};

// One thing to back up: where it is and the full path of its copy. The kind is never stored; it is
// looked up on disk whenever an item is loaded or added.
struct CProfileItem
{
    std::string strFrom;
    std::string strTo;
    EItemKind kind = EItemKind::File;

    bool operator==(const CProfileItem&) const = default;
};

// The definition file of a slot: the database folder, then "ZCprofile", the slot in decimal, ".dat".
std::string GetProfileFileName(const CZephyrcaskDoc& doc, int slot);
std::string ProfileFileNameOf(int slot);

// True when the path is a folder on disk now, or a link to one: an item is what the person picked.
bool IsFolderPath(const std::string& path);

// Replaces the slot's file with one holding no items, and its exclusion rules with none. Throws CFileError.
void CreateEmptyProfileFile(const CZephyrcaskDoc& doc, int slot);

// Replaces the slot's file with the items and clears the unsaved-changes flag. Throws CFileError, in
// which case the flag stays set.
void SaveProfileFile(CZephyrcaskDoc& doc, int slot, const std::vector<CProfileItem>& items);

// Reads a definition file's values from an archive in load mode, appending each item as it is read.
void ReadProfileItems(CArchive& archive, std::vector<CProfileItem>& items);

// Empties items and fills it from the slot's file, each item's kind looked up on disk. A file that
// cannot be opened is reported ("ERROR 1644") and gives false with items untouched. A file cut short
// leaves the items read before the cut and throws the end-of-file error.
bool LoadProfileFile(const CZephyrcaskDoc& doc, int slot, std::vector<CProfileItem>& items);
