#include "platform/FolderReading.h"

#include <cerrno>
#include <utility>

CFolderReading::CFolderReading(const CNameList& read, bool ended, CFd folder, bool noteNames, CSystemCalls& calls)
    : m_calls(calls), m_folder(std::move(folder)), m_bEnded(ended), m_bNoteNames(noteNames)
{
    if (!m_bNoteNames)
        return;
    read.ForEach([this](std::string_view name) { m_noted.Add(name); });
    if (ended)
        m_noted.Seal();
}

int CFolderReading::ReadPiece(CNameList* names, bool* last)
{
    // A list of its own: the one replaced may share its buffer with parts handed to other walks.
    *names = CNameList();
    *last = false;
    CMutexLock lock(m_mutex);
    if (m_bEnded)
        return 0;
    bool ended = false;
    const int error = ReadMoreNames(m_folder.Get(), kPieceNames, names, &ended, m_calls);
    m_bEnded = ended || error != 0;
    if (m_bEnded)
        m_folder.Reset();
    if (error != 0) {
        *names = CNameList();
        return error;
    }
    if (m_bNoteNames) {
        names->ForEach([this](std::string_view name) { m_noted.Add(name); });
        if (ended)
            m_noted.Seal();
    }
    *last = ended;
    return 0;
}

int ReadFirstPiece(int folderFd, std::size_t wanted, bool noteNames, CFirstPiece* piece, CSystemCalls& calls)
{
    if (const int error = ReadMoreNames(folderFd, wanted, &piece->names, &piece->bWhole, calls); error != 0)
        return error;
    CFd rest;
    if (!piece->bWhole) {
        rest.Reset(calls.Dup(folderFd), calls);
        if (!rest.IsOpen())
            return errno;
    }
    piece->pReading = std::make_shared<CFolderReading>(piece->names, piece->bWhole, std::move(rest), noteNames, calls);
    return 0;
}
