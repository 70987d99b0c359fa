#pragma once

#include <ctime>
#include <string>

// A fresh folder for one test, removed with everything in it when the test ends.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();

    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // The folder itself, with a trailing separator.
    const std::string& Path() const { return m_strPath; }
    std::string Path(const std::string& relative) const { return m_strPath + relative; }

    // Creates the file (and its missing folders) holding data; a time other than 0 becomes its mtime.
    std::string CreateFile(const std::string& relative, const std::string& data, std::time_t mtime = 0) const;
    std::string CreateDir(const std::string& relative) const;

private:
    std::string m_strPath;
};

std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::string ListFolder(const std::string& path);
// The disk use of a tree in bytes as du counts it (each hard-linked file once): the size a file manager
// expects.
std::string DiskUse(const std::string& path);
