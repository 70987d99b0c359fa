#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Every entry a copy writes is written under a temporary name beside its place, ".zc-tmp-PID-N", and
// renamed into place when it is whole.
class CTempNamer
{
public:
    CTempNamer();
    std::string Next();

private:
    std::string m_strPrefix;
    std::atomic<std::uint64_t> m_nCounter{0}; // names are taken by the helpers of a batch too
};

// Whether name is a temporary name left behind by a copy whose process has ended (killed midway):
// nobody will put it in place any more.
bool IsLeftoverTempName(const std::string& name);
