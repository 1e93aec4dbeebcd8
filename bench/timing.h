// What the whole-run benchmarks share: a book read whole, and medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

// Sorts its own copy, so the caller's order stays. `times` must hold at least one value, so `runs`
// must be 1 or more.
inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // An even count gives the upper middle time: of 4, index 2, the third smallest.
    return times[times.size() / 2];
}

// The median of `runs` timings of `work`.
template <typename Work>
double medianMilliseconds(int runs, Work work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return median(times);
}

inline bool readFile(const char* path, std::vector<uint8_t>& bytes)
{
    // Binary mode keeps each CR LF as two bytes on Windows too.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Replaces what `bytes` held; an empty file leaves it empty and still returns true.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
