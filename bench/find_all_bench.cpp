// The find-all list's search over a whole book as the reader runs it: on a
// thread of its own, piece by piece; the time from its start to the first
// batch handed over, and to its end, for each query (Windows-1251, folded):
// zorva_find_all_bench FILE QUERY...
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "engine/document_text.h"
#include "engine/find_all.h"
#include "engine/search.h"

namespace {

// Times findAllMatches over one imported file, a row of output for each query. Every run starts a
// new thread, notes when the callback first hands over matches and joins the thread before reading
// the results it wrote. The time to the first batch and the whole time are kept apart, and their
// medians are printed. Both include starting the thread, as the clock is read before that.
constexpr int kRuns = 5;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zorva_find_all_bench FILE QUERY...\n");
        return 2;
    }
    std::vector<uint8_t> file;
    if (!readFile(argv[1], file) || file.size() > UINT32_MAX) {
        std::fprintf(stderr, "zorva_find_all_bench: cannot read %s\n", argv[1]);
        return 2;
    }
    ImportResult imported = importText(file.data(), uint32_t(file.size()));
    // Assigning an empty vector gives the memory back, which clear() would not do; the searches
    // read only the imported text.
    file = std::vector<uint8_t>();
    if (!imported.ok) {
        std::fprintf(stderr, "zorva_find_all_bench: no memory for the text\n");
        return 2;
    }
    const DocumentText& text = imported.text;
    std::printf("text %u bytes, pieces of %u bytes, at most %zu matches looked for, median of %d runs\n",
                text.length, kFindAllPieceBytes, kMaxListedMatches + 1, kRuns);
    std::printf("%-8s %10s %14s %10s %12s\n", "letters", "matches", "first batch", "its size", "whole ms");
    for (int k = 2; k < argc; ++k) {
        SearchQuery query;
        // The argument's bytes are used as they stand, so the shell must pass them already in
        // Windows-1251. A query that does not compile ends the program, after the rows of those
        // before it.
        if (!compileQuery(reinterpret_cast<const uint8_t*>(argv[k]), uint32_t(std::strlen(argv[k])), false, query)) {
            std::fprintf(stderr, "zorva_find_all_bench: query %d is blank or too long\n", k - 1);
            return 2;
        }
        std::vector<double> firsts, wholes;
        size_t found = 0, firstSize = 0;
        for (int run = 0; run < kRuns; ++run) {
            // Stays false, so no run is cut short.
            const std::atomic<bool> cancel{false};
            // The default time_point stands for no batch yet.
            Clock::time_point first{};
            const Clock::time_point start = Clock::now();
            std::thread search([&] {
                found = findAllMatches(query, text.bytes, text.length, kMaxListedMatches + 1, kFindAllPieceBytes,
                                       &cancel, [&](const TextMatch*, size_t count) {
                                           // Only the first batch sets the time and size; later
                                           // calls leave both alone.
                                           if (first == Clock::time_point{}) {
                                               first = Clock::now();
                                               firstSize = count;
                                           }
                                       });
            });
            // The lambda writes to locals of this loop by reference, so the join must come before
            // they are read or go out of scope.
            search.join();
            const Clock::time_point end = Clock::now();
            // A run without matches adds no first time. If no run had any, the list stays empty,
            // median is not called on it and the column reads "none".
            if (first != Clock::time_point{})
                firsts.push_back(msBetween(start, first));
            wholes.push_back(msBetween(start, end));
        }
        char firstText[32] = "none";
        if (!firsts.empty())
            std::snprintf(firstText, sizeof firstText, "%.2f ms", median(firsts));
        std::printf("%-8zu %10zu %14s %10zu %12.1f\n", std::strlen(argv[k]), found, firstText, firstSize,
                    median(wholes));
    }
    releaseDocumentText(imported.text);
    return 0;
}
