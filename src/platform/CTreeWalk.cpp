/*
 * Walks a tree depth first over a CFolderStack with one level per entered folder, while m_strNames
 * holds the separator-ended names of the entered folders and m_nameStarts marks where each begins.
 * Run consumes names and leaves exhausted levels, but it never enters a folder itself, so a visit
 * that calls Enter makes the walk descend.
 */
#include "platform/CTreeWalk.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/Folders.h"
#include "platform/NameList.h"
#include "platform/Paths.h"

CTreeWalk::CTreeWalk(ENameOrder order, std::size_t openLevels, CSystemCalls& calls)
    : m_calls(calls), m_folders(openLevels, calls), m_order(order)
{
}

int CTreeWalk::Enter(int parentFd, const std::string& name, const struct stat& st)
{
    CFd folder(OpenFolderAt(parentFd, name, m_calls), m_calls);
    if (!folder.IsOpen())
        return errno;
    return Enter(parentFd, name, std::move(folder), st);
}

int CTreeWalk::Enter(int parentFd, const std::string& name, CFd folder, const struct stat& st)
{
    int error = 0;
    CFirstPiece piece;
    // AsListed reads a first piece and keeps the reading for the rest, while the other orders read
    // every name at once, which sorting needs.
    if (m_order == ENameOrder::AsListed) {
        error = ReadFirstPiece(folder.Get(), static_cast<std::uint64_t>(st.st_size), CFolderReading::kPieceNames,
                               false, &piece, m_calls);
    } else {
        piece.names = ReadFolderNames(folder.Get(), static_cast<std::uint64_t>(st.st_size), &error, m_calls);
    }
    if (error != 0)
        return error;
    if (m_order == ENameOrder::Sorted)
        piece.names.Sort();
    if (IsEmpty())
        m_nStartFd = parentFd;
    m_nListingError = 0;
    m_folders.Push(std::move(folder), st, std::move(piece.names), std::move(piece.pReading));
    m_nameStarts.push_back(m_strNames.size());
    m_strNames += name;
    m_strNames += kSeparator;
    return 0;
}

int CTreeWalk::Folder() const
{
    return m_folders.Top().folder.Get();
}

bool CTreeWalk::HasNext()
{
    CFolderStack::CLevel& level = m_folders.Top();
    if (level.nNext < level.names.size())
        return true;
    bool last = false;
    // A failed read is recorded and ends this folder's names as if they were exhausted.
    if (const int error = level.ReadNextPiece(&last); error != 0)
        m_nListingError = error;
    return level.nNext < level.names.size();
}

std::string_view CTreeWalk::PeekName() const
{
    const CFolderStack::CLevel& level = m_folders.Top();
    return level.names[level.nNext];
}

std::string CTreeWalk::TakeName()
{
    CFolderStack::CLevel& level = m_folders.Top();
    return std::string(level.names[level.nNext++]);
}

int CTreeWalk::Leave(std::string* name)
{
    const std::size_t start = m_nameStarts.back();
    m_nameStarts.pop_back();
    // With "src/lib/" and starts 0 and 4, name becomes "lib" and "src/" remains.
    if (name != nullptr)
        name->assign(m_strNames, start, m_strNames.size() - start - 1);
    m_strNames.resize(start);
    m_nListingError = 0;
    return m_folders.Pop();
}

std::string_view CTreeWalk::PathBelowStart() const
{
    if (m_nameStarts.size() < 2)
        return {};
    // With "src/lib/a/" and starts 0, 4 and 8, this gives "lib/a/".
    return std::string_view(m_strNames).substr(m_nameStarts[1]);
}

int CTreeWalk::Run(const Visit& visit, const Left& left)
{
    std::string name;
    while (!IsEmpty()) {
        if (HasNext()) {
            name = TakeName();
            // A false stops the walk with 0 and leaves the entered folders on the stack.
            if (!visit(Folder(), name))
                return 0;
            continue;
        }
        if (const int error = Leave(&name); error != 0)
            return error;
        if (left)
            left(IsEmpty() ? m_nStartFd : Folder(), name);
    }
    return 0;
}
