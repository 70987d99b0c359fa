/*
 * Times one call on the steady clock and takes the middle of a set of rounds.
 */
#include "BenchTiming.h"

#include <algorithm>
#include <chrono>

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Four values give index 2, the upper middle; values must not be empty.
    return values[values.size() / 2];
}
