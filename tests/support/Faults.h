#pragma once

#include <functional>
#include <string>

// Real faults on real file systems. Each reports why it could not set its fault up, so that a test can
// skip with that reason instead of passing without having tested anything.

// A tmpfs of a few kilobytes, mounted over a folder for the life of the object: a full disk.
class CSmallTmpfs
{
public:
    CSmallTmpfs(const std::string& folder, int kilobytes);
    ~CSmallTmpfs();

    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    bool IsMounted() const { return m_bMounted; }
    const std::string& WhyNot() const { return m_strWhyNot; }
    // Writes filler into the file system until it is full.
    void Fill() const;

private:
    std::string m_strFolder;
    bool m_bMounted = false;
    std::string m_strWhyNot;
};

// Makes a folder unwritable for the life of the object: a read-only bind mount when running as root
// (which ignores permissions), the permission bits otherwise.
class CReadOnlyFolder
{
public:
    explicit CReadOnlyFolder(const std::string& folder);
    ~CReadOnlyFolder();

    CReadOnlyFolder(const CReadOnlyFolder&) = delete;
    CReadOnlyFolder& operator=(const CReadOnlyFolder&) = delete;

    bool IsReadOnly() const { return m_bReadOnly; }
    const std::string& WhyNot() const { return m_strWhyNot; }

private:
    std::string m_strFolder;
    bool m_bMounted = false;
    bool m_bReadOnly = false;
    std::string m_strWhyNot;
};

// Runs work in a child process as the unprivileged user "nobody" when this process is root, so that
// permissions apply; otherwise in this process. Returns what work returned, or -1 when the child could
// not drop its privileges or died.
int RunUnprivileged(const std::function<int()>& work);

// Runs work in a child process whose open-file limit is only limit descriptors. Returns what work
// returned, or -1 when the child died.
int RunWithFewDescriptors(int limit, const std::function<int()>& work);

// Lets the unprivileged user reach and change everything below folder (test data only).
void OpenUpForEveryone(const std::string& folder);
