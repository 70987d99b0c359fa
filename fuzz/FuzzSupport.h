#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "store/ArchiveCoding.h"
#include "store/CArchive.h"

// The fuzzer's bytes as a data file being loaded.
inline CArchive ArchiveOver(const std::uint8_t* data, std::size_t size)
{
    return CArchive::OpenForLoad(
        std::make_unique<CMemoryByteSource>(std::string_view(reinterpret_cast<const char*>(data), size)));
}
