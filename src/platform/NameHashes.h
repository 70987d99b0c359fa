#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A note of a folder's names, 8 bytes each instead of the names themselves, that tells whether another
// folder's name is among them: how a copy's folder of a million entries is matched against its source's
// without either folder's names held whole.
//
// The hashes are keyed with a number drawn once per process, so that no one can make names that look
// alike to it. Two names that share a hash regardless (about one pair in 2^64 / n for n names) make Holds
// answer yes for a name that is not there: a caller lets that keep an entry, never lose one.
class CNameHashes
{
public:
    // Room for about this many names, taken before the first is added: the array is not moved as it grows,
    // with its old and new places held at once. Pages never written to cost nothing.
    void Reserve(std::size_t names) { m_hashes.reserve(names); }
    // Only before Seal.
    void Add(std::string_view name);
    // Done adding: makes the note ready for Holds.
    void Seal();
    bool Holds(std::string_view name) const;

private:
    std::vector<std::uint64_t> m_hashes; // sorted once sealed
    // Where the hashes whose top bits are b start, at m_bucketStarts[b]: a look-up reads one or two cache
    // lines instead of searching the whole array.
    std::vector<std::uint32_t> m_bucketStarts;
    unsigned m_nShift = 64;
};
