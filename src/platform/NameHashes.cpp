/*
 * Turns each added name into an 8-byte hash keyed by a random number drawn once per process. On
 * Seal it sorts the hashes and indexes them by their top bits, so Holds scans only one bucket.
 * Calls go Add any number of times, then Seal once, then Holds, which reads the index that only
 * Seal builds.
 */
#include "platform/NameHashes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace {

std::uint64_t ProcessKey()
{
    static const std::uint64_t key = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return key;
}

// MurmurHash64A, keyed.
std::uint64_t HashOf(std::string_view name)
{
    constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;
    constexpr int kShift = 47;
    const auto mix = [](std::uint64_t k) {
        k *= kMultiplier;
        k ^= k >> kShift;
        return k * kMultiplier;
    };
    std::uint64_t hash = ProcessKey() ^ (name.size() * kMultiplier);
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ mix(word)) * kMultiplier;
    }
    if (at < name.size()) {
        std::uint64_t tail = 0;
        std::memcpy(&tail, name.data() + at, name.size() - at);
        hash = (hash ^ tail) * kMultiplier;
    }
    hash ^= hash >> kShift;
    hash *= kMultiplier;
    return hash ^ (hash >> kShift);
}

} // namespace

void CNameHashes::Add(std::string_view name)
{
    m_hashes.push_back(HashOf(name));
}

void CNameHashes::Seal()
{
    std::sort(m_hashes.begin(), m_hashes.end());
    // About four hashes to a bucket: 4 bytes of index per 32 bytes of hashes.
    const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(1, m_hashes.size() / 4));
    // Example: 1000 hashes give 250, rounded up to 256 buckets, so the shift is 56 and a hash's
    // top 8 bits are its bucket. Fewer than 8 hashes give one bucket and a shift of 64, which is
    // tested for rather than applied, since shifting a 64-bit value by 64 is undefined.
    m_nShift = 64 - static_cast<unsigned>(std::countr_zero(buckets));
    m_bucketStarts.assign(buckets + 1, 0);
    std::size_t at = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        m_bucketStarts[bucket] = static_cast<std::uint32_t>(at);
        // Sorted hashes have non-decreasing top bits, so each bucket's hashes form one unbroken
        // run.
        while (at < m_hashes.size() && (m_nShift == 64 ? 0 : m_hashes[at] >> m_nShift) == bucket)
            ++at;
    }
    m_bucketStarts[buckets] = static_cast<std::uint32_t>(m_hashes.size());
}

bool CNameHashes::Holds(std::string_view name) const
{
    const std::uint64_t hash = HashOf(name);
    const std::size_t bucket = m_nShift == 64 ? 0 : static_cast<std::size_t>(hash >> m_nShift);
    const auto first = m_hashes.begin() + m_bucketStarts[bucket];
    const auto last = m_hashes.begin() + m_bucketStarts[bucket + 1];
    return std::find(first, last, hash) != last;
}
