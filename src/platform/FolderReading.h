#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/CFd.h"
#include "platform/CSystemCalls.h"
#include "platform/NameHashes.h"
#include "platform/NameList.h"
#include "platform/ThreadSafety.h"

// The rest of a large folder's names, read a piece at a time in the order the file system lists them, so
// that a walk holds one piece and never the whole folder. The walks that share the folder's entries read
// the pieces in turn, each piece once. Where asked, every name read is noted (CNameHashes), to tell once
// the last piece is in whether a name of the copy's folder is among them.
class CFolderReading
{
public:
    static constexpr std::size_t kPieceNames = 4096;

    // read: the names read so far, the whole folder when ended. folder: a descriptor of its own for the rest
    // of it, whose reading position is at the end of read. A walk may close its own descriptor and open the
    // folder again; this one keeps the position.
    // sizeHint: the folder's own size (st_size), which on most file systems grows with its entries.
    CFolderReading(const CNameList& read, bool ended, CFd folder, bool noteNames, std::uint64_t sizeHint,
                   CSystemCalls& calls);

    // Replaces *names with the next piece, empty once the folder ended. *last says that this piece was the
    // folder's last: then every name is noted. Returns 0 or errno; after an error nothing more is read.
    int ReadPiece(CNameList* names, bool* last) EXCLUDES(m_mutex);
    // Every name of the folder, once a piece came back last.
    const CNameHashes& Noted() const NO_THREAD_SAFETY_ANALYSIS { return m_noted; }

private:
    CSystemCalls& m_calls;
    CMutex m_mutex;
    CFd m_folder GUARDED_BY(m_mutex);
    bool m_bEnded GUARDED_BY(m_mutex) = false;
    bool m_bNoteNames;
    CNameHashes m_noted; // added to with the mutex held; only read once sealed
};

// The names in a folder just opened: the first piece, at least wanted names unless the folder has fewer,
// and the reading of the rest. sizeHint: the folder's st_size. Returns 0 or errno.
struct CFirstPiece
{
    CNameList names;
    bool bWhole = false; // the first piece is the whole folder
    std::shared_ptr<CFolderReading> pReading;
};
int ReadFirstPiece(int folderFd, std::uint64_t sizeHint, std::size_t wanted, bool noteNames, CFirstPiece* piece,
                   CSystemCalls& calls = SystemCalls());
