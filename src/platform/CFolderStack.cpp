/*
 * Keeps the walk's levels in a vector and their device/inode pairs in a set, which Push and Pop
 * keep in step so that Holds is one lookup. Push closes the level that leaves the open window. Pop
 * reopens the new top through the level just left when it finds that top closed.
 */
#include "platform/CFolderStack.h"

#include <cerrno>

#include "platform/Folders.h"

bool CFolderStack::Holds(const struct stat& st) const
{
    return m_identities.count({st.st_dev, st.st_ino}) != 0;
}

void CFolderStack::Push(CFd folder, const struct stat& st, CNameList names, std::shared_ptr<CFolderReading> reading)
{
    // With sixteen open levels and sixteen levels held, this closes level 0, so only the deepest
    // sixteen are open after the push.
    if (m_levels.size() >= m_nOpenLevels)
        m_levels[m_levels.size() - m_nOpenLevels].folder.Reset();
    m_identities.insert({st.st_dev, st.st_ino});
    m_levels.push_back({std::move(folder), st, std::move(names), 0, std::move(reading)});
}

int CFolderStack::CLevel::ReadNextPiece(bool* last)
{
    *last = false;
    if (!pReading)
        return 0;
    nNext = 0;
    const int error = pReading->ReadPiece(&names, last);
    if (*last || error != 0 || names.empty())
        pReading.reset();
    return error;
}

int CFolderStack::Pop()
{
    const CLevel done = std::move(m_levels.back());
    m_levels.pop_back();
    m_identities.erase({done.st.st_dev, done.st.st_ino});
    if (m_levels.empty() || m_levels.back().folder.IsOpen())
        return 0;
    m_levels.back().folder.Reset(
        done.folder.IsOpen() ? ReopenParentFolder(done.folder.Get(), m_levels.back().st, m_calls) : -1, m_calls);
    return m_levels.back().folder.IsOpen() ? 0 : (done.folder.IsOpen() ? errno : EBADF);
}
