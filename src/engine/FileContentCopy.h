#pragma once

#include <cstdint>
#include <functional>

class CSystemCalls;

// Copies a regular file's content into an empty file: a large one with copy_file_range (which reflinks
// where the file system can), falling back to read and write, a small one with read and write; holes of
// a sparse file stay holes. afterChunk is told
// the bytes of each piece copied and returns false to stop the copy. Returns 0 or an errno value
// (ECANCELED when stopped). The source is read through sourceCalls, the copy written through calls.
int CopyFileContent(CSystemCalls& sourceCalls, CSystemCalls& calls, int sourceFd, int destinationFd, std::uint64_t size, bool sparse,
                    const std::function<bool(std::uint64_t)>& afterChunk);
