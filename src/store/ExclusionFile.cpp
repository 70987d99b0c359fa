/*
 * Reads and writes a slot's exclusion rules as raw text, at the database folder joined with the
 * slot's file name. Loading treats a missing file as no rules. Saving goes through CAtomicFile,
 * and an empty text deletes the file instead.
 */
#include "store/ExclusionFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/CFd.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "store/CZephyrcaskDoc.h"

namespace {

// Rules are typed by people: anything this large is not ours.
constexpr std::size_t kMaxExclusionBytes = 1 << 20;

std::string ExclusionPath(const CZephyrcaskDoc& doc, int slot)
{
    return doc.m_strDatabaseFolder + ExclusionFileNameOf(slot);
}

} // namespace

std::string ExclusionFileNameOf(int slot)
{
    // Slot 3 gives ZCprofile3.exclude; the slot is not range-checked.
    return "ZCprofile" + std::to_string(slot) + ".exclude";
}

std::string LoadExclusionText(const CZephyrcaskDoc& doc, int slot)
{
    const std::string path = ExclusionPath(doc, slot);
    const CFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        if (errno == ENOENT)
            return {};
        throw CFileError::FromErrno(errno, path);
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw CFileError::FromErrno(errno, path);
        // The size is checked before appending, so the loop ends on the first read after the text
        // has passed 1 MiB. The text can therefore end up to one 16384-byte buffer past that
        // limit.
        if (got == 0 || text.size() > kMaxExclusionBytes)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

void SaveExclusionText(const CZephyrcaskDoc& doc, int slot, const std::string& text)
{
    const std::string path = ExclusionPath(doc, slot);
    if (text.empty()) {
        // Removing a file that is already absent counts as success.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw CFileError::FromErrno(errno, path);
        return;
    }
    CAtomicFile file(path);
    file.Write(text);
    file.Commit();
}
