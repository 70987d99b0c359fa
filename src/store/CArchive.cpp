/*
 * Ties the archive encoding to files. Store mode collects encoded values in m_buffer and hands it
 * to a CAtomicFile once 64 KiB have gathered. Load mode reads through a CByteSource and turns a
 * short value into CEndOfFileError. Transfer lets one routine serve both directions, and Close
 * writes what remains and commits, so the target changes only then.
 */
#include "store/CArchive.h"

#include "store/ArchiveCoding.h"
#include "store/CAtomicFile.h"
#include "store/CDataFileError.h"
#include "store/CFileByteSource.h"

namespace {
constexpr std::size_t kWriteBufferSize = 64 * 1024;
}

CArchive::CArchive(EMode mode, std::unique_ptr<CAtomicFile> sink, std::unique_ptr<CByteSource> source)
    : m_mode(mode), m_sink(std::move(sink)), m_source(std::move(source))
{
}

CArchive::CArchive(CArchive&&) noexcept = default;
CArchive& CArchive::operator=(CArchive&&) noexcept = default;
CArchive::~CArchive() = default;

CArchive CArchive::OpenForStore(const std::string& path)
{
    return CArchive(EMode::Store, std::make_unique<CAtomicFile>(path), nullptr);
}

std::optional<CArchive> CArchive::OpenForLoad(const std::string& path, int* error)
{
    int cause = 0;
    std::unique_ptr<CByteSource> source = CFileByteSource::Open(path, &cause);
    // The cause is passed on even on success, where it is zero.
    if (error != nullptr)
        *error = cause;
    if (!source)
        return std::nullopt;
    return CArchive(EMode::Load, nullptr, std::move(source));
}

CArchive CArchive::OpenForLoad(std::unique_ptr<CByteSource> source)
{
    return CArchive(EMode::Load, nullptr, std::move(source));
}

void CArchive::WriteInt(std::int32_t value)
{
    PutArchiveInt(&m_buffer, value);
    FlushIfFull();
}

void CArchive::WriteString(std::string_view value)
{
    PutArchiveString(&m_buffer, value);
    FlushIfFull();
}

std::int32_t CArchive::ReadInt()
{
    std::int32_t value = 0;
    if (!GetArchiveInt(*m_source, &value))
        throw CEndOfFileError();
    return value;
}

std::string CArchive::ReadString()
{
    std::string value;
    if (!GetArchiveString(*m_source, &value))
        throw CEndOfFileError();
    return value;
}

void CArchive::Transfer(std::int32_t& value)
{
    if (IsStoring())
        WriteInt(value);
    else
        value = ReadInt();
}

void CArchive::Transfer(std::string& value)
{
    if (IsStoring())
        WriteString(value);
    else
        value = ReadString();
}

void CArchive::Close()
{
    if (IsStoring()) {
        // Only a store archive has a sink; the last bytes must be written before Commit renames
        // the file into place.
        m_sink->Write(m_buffer);
        m_buffer.clear();
        m_sink->Commit();
    }
    // After Commit the sink has nothing left to remove, so destroying it here leaves the new file;
    // in load mode this releases the file.
    m_sink.reset();
    m_source.reset();
}

void CArchive::FlushIfFull()
{
    // The buffer is written whole once it reaches the limit, so one large string can make a single
    // write larger than 64 KiB.
    if (m_buffer.size() >= kWriteBufferSize) {
        m_sink->Write(m_buffer);
        m_buffer.clear();
    }
}
