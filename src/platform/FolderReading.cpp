#include "platform/FolderReading.h"

#include <algorithm>
#include <cerrno>
#include <utility>

CFolderReading::CFolderReading(const CNameList& read, bool ended, CFd folder, bool noteNames, std::uint64_t sizeHint,
                               CSystemCalls& calls)
    : m_calls(calls), m_folder(std::move(folder)), m_bEnded(ended), m_bNoteNames(noteNames)
{
    if (!m_bNoteNames)
        return;
    // An entry takes 16 bytes or more of a folder's size where the size grows with them (ext4 some 30):
    // room for more names than the folder can hold, at most 16 million before the note grows by itself.
    constexpr std::uint64_t kLeastBytesPerEntry = 16;
    constexpr std::uint64_t kMostNamesReserved = 16 << 20;
    if (!ended)
        m_noted.Reserve(static_cast<std::size_t>(std::min(sizeHint / kLeastBytesPerEntry, kMostNamesReserved)));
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

int ReadFirstPiece(int folderFd, std::uint64_t sizeHint, std::size_t wanted, bool noteNames, CFirstPiece* piece,
                   CSystemCalls& calls)
{
    if (const int error = ReadMoreNames(folderFd, wanted, &piece->names, &piece->bWhole, calls); error != 0)
        return error;
    CFd rest;
    if (!piece->bWhole) {
        rest.Reset(calls.Dup(folderFd), calls);
        if (!rest.IsOpen())
            return errno;
    }
    piece->pReading =
        std::make_shared<CFolderReading>(piece->names, piece->bWhole, std::move(rest), noteNames, sizeHint, calls);
    return 0;
}
