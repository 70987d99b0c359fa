#pragma once

#include <string>

class CZephyrcaskDoc;

// A profile's exclusion rules, in a text file of our own beside its definition file, so that the
// definition file stays as it is: "ZCprofile", the slot in decimal, ".exclude". One rule a line, in the
// form .gitignore gives them; the line "#!no-cachedir-tag" turns the built-in rule for cache folders off.
// A slot without the file has no rules of its own.
std::string ExclusionFileNameOf(int slot);

// The text of the slot's rules; empty when it has none. Throws CFileError naming the file.
std::string LoadExclusionText(const CZephyrcaskDoc& doc, int slot);
// Replaces the slot's rules whole or not at all; an empty text removes the file. Throws CFileError.
void SaveExclusionText(const CZephyrcaskDoc& doc, int slot, const std::string& text);
