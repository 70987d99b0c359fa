/*
 * Finds an entry by a relative path: the part before its last separator ("a/b" for "a/b/c") is
 * opened below the base folder, and a failure there is kept as an errno.
 */
#include "platform/EntryBelow.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/Folders.h"
#include "platform/Paths.h"

namespace {

// The folders on the way to relative; empty for a name straight in the base folder.
std::string FoldersOnTheWay(const std::string& relative)
{
    const std::string::size_type last = relative.rfind(kSeparator);
    return last == std::string::npos ? std::string() : relative.substr(0, last);
}

} // namespace

CEntryBelow::CEntryBelow(int baseFd, const std::string& relative, CSystemCalls& calls)
    : m_pCalls(&calls), m_strName(LastPathComponent(relative)),
      m_folder(OpenFolderBelow(baseFd, FoldersOnTheWay(relative), calls), calls)
{
    // Kept so that Stat can report why the folder is missing long after errno has changed.
    m_nFolderError = m_folder.IsOpen() ? 0 : errno;
}

int CEntryBelow::Stat(struct stat* st) const
{
    if (!m_folder.IsOpen())
        return m_nFolderError;
    return m_pCalls->FstatAt(m_folder.Get(), m_strName.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Any error counts as not there, an unopened folder or a refused stat alike.
bool CEntryBelow::IsThere() const
{
    struct stat st = {};
    return Stat(&st) == 0;
}
