// The engine's search over a whole book, folded and with match case, for
// queries that find nothing, timed beside memchr over the same bytes in the
// same run: zorva_search_bench FILE QUERY... (queries in Windows-1251).
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/timing.h"
#include "engine/document_text.h"
#include "engine/search.h"

namespace {

// Odd, so that the sorted times have a true middle one, at index 3.
constexpr int kRuns = 7;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zorva_search_bench FILE QUERY...\n");
        return 2;
    }
    std::vector<uint8_t> file;
    if (!readFile(argv[1], file) || file.size() > UINT32_MAX) {
        std::fprintf(stderr, "zorva_search_bench: cannot read %s\n", argv[1]);
        return 2;
    }
    ImportResult imported = importText(file.data(), uint32_t(file.size()));
    file = std::vector<uint8_t>();
    if (!imported.ok) {
        std::fprintf(stderr, "zorva_search_bench: no memory for the text\n");
        return 2;
    }
    const DocumentText& text = imported.text;
    // The reflowed text holds no 0 byte, so memchr reads all of it.
    const void* volatile sink = nullptr;
    const double memchrMs = medianMilliseconds(kRuns, [&] { sink = std::memchr(text.bytes, 0, text.length); });
    if (sink) {
        std::fprintf(stderr, "zorva_search_bench: the text holds a 0 byte\n");
        return 2;
    }
    std::printf("text %u bytes, memchr %.1f ms (%.2f GB/s), median of %d runs\n", text.length, memchrMs,
                text.length / memchrMs / 1e6, kRuns);
    std::printf("%-8s %-6s %10s %10s %8s\n", "letters", "case", "search ms", "memchr ms", "ratio");
    int status = 0;
    for (int k = 2; k < argc; ++k) {
        const uint32_t size = uint32_t(std::strlen(argv[k]));
        for (bool matchCase : {false, true}) {
            SearchQuery query;
            if (!compileQuery(reinterpret_cast<const uint8_t*>(argv[k]), size, matchCase, query)) {
                std::fprintf(stderr, "zorva_search_bench: query %d is blank or too long\n", k - 1);
                return 2;
            }
            TextMatch match{};
            const double searchMs =
                medianMilliseconds(kRuns, [&] { match = findFirst(query, text.bytes, text.length, 0, text.length); });
            // Measured again beside the search, so that both see the same machine.
            const double nearMemchrMs = medianMilliseconds(kRuns, [&] { sink = std::memchr(text.bytes, 0, text.length); });
            std::printf("%-8u %-6s %10.1f %10.1f %8.2f%s\n", size, matchCase ? "exact" : "folded", searchMs,
                        nearMemchrMs, searchMs / nearMemchrMs, match.found ? "  (found: not a fair row)" : "");
            if (match.found)
                status = 1;
        }
    }
    releaseDocumentText(imported.text);
    return status;
}
