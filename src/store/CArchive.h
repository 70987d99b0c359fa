#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CAtomicFile;
class CByteSource;

// One data file being written (store) or read (load), value by value in the archive encoding.
// Stored bytes reach the file only at Close(), which replaces the old file whole.
class CArchive
{
public:
    enum class EMode
    {
        Store,
        Load
    };

    // Starts a new version of the file; throws CFileError naming it.
    static CArchive OpenForStore(const std::string& path);
    // Opens the file for reading; empty when it cannot be opened, the cause (an errno value) then in
    // *error when error is given.
    static std::optional<CArchive> OpenForLoad(const std::string& path, int* error = nullptr);
    // Reads values from bytes in memory, as if they were a file.
    static CArchive OpenForLoad(std::unique_ptr<CByteSource> source);

    CArchive(CArchive&&) noexcept;
    CArchive& operator=(CArchive&&) noexcept;
    ~CArchive();

    bool IsStoring() const { return m_mode == EMode::Store; }

    // Store mode. Throws CFileError.
    void WriteInt(std::int32_t value);
    void WriteString(std::string_view value);

    // Load mode. Throw CEndOfFileError when the file ends inside the value, CFileError on a read error.
    std::int32_t ReadInt();
    std::string ReadString();

    // Writes the value in store mode, reads into it in load mode.
    void Transfer(std::int32_t& value);
    void Transfer(std::string& value);

    // Store mode: writes out what is buffered and replaces the file (throws CFileError).
    // Load mode: closes the file. An archive destroyed without Close() leaves the old file as it was.
    void Close();

private:
    CArchive(EMode mode, std::unique_ptr<CAtomicFile> sink, std::unique_ptr<CByteSource> source);
    void FlushIfFull();

    EMode m_mode;
    std::unique_ptr<CAtomicFile> m_sink;
    std::unique_ptr<CByteSource> m_source;
    std::string m_buffer;
};
