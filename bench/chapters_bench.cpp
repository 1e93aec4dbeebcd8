// The chapter scan: how many of the headings of generated books it finds
// with their levels and how many it finds that are none, then its time on
// one thread and on all of them beside memchr over the same bytes.
//   zorva_chapters_bench [MB]      the timed book's size, default 50
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/chapter_books.h"
#include "bench/timing.h"
#include "engine/chapters.h"
#include "engine/document_text.h"
#include "engine/parallel.h"

namespace {

// Runs two measurements of findChapters, accuracy first and speed second. For accuracy, small
// generated books of each style are imported and scanned, the headings found are matched against
// the list the generator returned, and the tallies are summed by style and then overall. For
// speed, one large book is imported once and the scan is timed over the same text on one thread
// and then with the default settings, with memchr as the yardstick. The timed part changes the
// global gParallel, so it has to save the settings and put them back.
constexpr int kRuns = 7;

// Counts that add up across books: percentages are worked out only when printing, so books with
// more headings weigh more in the sums. The two arrays are indexed by HeadingLayout and split
// expected and right; a false heading has no known layout, so found has no such split.
struct Tally {
    size_t expected = 0;
    size_t found = 0;
    size_t right = 0; // found with its level
    size_t layoutExpected[int(HeadingLayout::Count)] = {};
    size_t layoutRight[int(HeadingLayout::Count)] = {};

    void add(const Tally& t)
    {
        expected += t.expected, found += t.found, right += t.right;
        for (int k = 0; k < int(HeadingLayout::Count); ++k)
            layoutExpected[k] += t.layoutExpected[k], layoutRight[k] += t.layoutRight[k];
    }
};

// Must give exactly the form of ChapterBook::expected, the level, one space and the title, because
// measure compares the two as whole strings. A heading with the right title at the wrong level
// therefore counts both as missed and as false.
std::string lineOf(const DocumentText& text, const Heading& h)
{
    return std::to_string(h.level) + ' ' + headingTitle(text.bytes, h);
}

// Each expected heading is right when a heading found has its title and
// level; ZORVA_CHAPTERS_VERBOSE prints the others (in Windows-1251).
Tally measure(const ChapterBook& book)
{
    ImportResult imported = importText(book.file.data(), uint32_t(book.file.size()));
    const ChapterList list = findChapters(imported.text.bytes, imported.text.length);
    std::map<std::string, int> found;
    // Counts equal lines instead of keeping a set, since a book may repeat a title at the same
    // level, such as chapter numbers that start again in each part.
    for (const Heading& h : list.headings)
        ++found[lineOf(imported.text, h)];
    // Being set is enough: the variable's value is not looked at, so even an empty one turns the
    // printing on.
    const bool verbose = std::getenv("ZORVA_CHAPTERS_VERBOSE") != nullptr;
    Tally tally;
    tally.expected = book.expected.size();
    tally.found = list.headings.size();
    for (size_t k = 0; k < book.expected.size(); ++k) {
        const int layout = int(book.layouts[k]);
        ++tally.layoutExpected[layout];
        auto at = found.find(book.expected[k]);
        if (at != found.end() && at->second > 0) {
            // Each heading found can answer for one expected heading only. If a line is expected
            // twice and found once, the first takes the count from 1 to 0 and the second is a
            // miss. This also keeps right from exceeding found.
            --at->second;
            ++tally.right;
            ++tally.layoutRight[layout];
        } else if (verbose) {
        {
            std::printf("missed (layout %d): %s\n", layout, book.expected[k].c_str());
            // Shows up to 240 bytes of the file from 80 before the heading. An offset of 1000
            // gives bytes 920 to 1159; an offset below 80 starts at 0, as the unsigned subtraction
            // would wrap.
            const size_t from = book.fileOffsets[k] >= 80 ? book.fileOffsets[k] - 80 : 0;
            std::string around(book.file.begin() + long(from),
                               book.file.begin() + long(std::min(book.file.size(), from + 240)));
            // Line ends become visible marks, so CR LF reads as <> and the excerpt stays on one
            // line of output.
            for (char& c : around)
                c = c == '\r' ? '<' : c == '\n' ? '>' : c;
            std::printf("    [%s]\n", around.c_str());
        }
        }
    }
    // What is left in the counts after the matching was found but not expected.
    for (const auto& [line, count] : found)
        for (int k = 0; verbose && k < count; ++k)
            std::printf("false: %s\n", line.c_str());
    releaseDocumentText(imported.text);
    return tally;
}

// With 40 expected, 42 found and 39 right it prints 97.50 % found and 7.14 % false, that is 3 of
// 42. The shares have different divisors, and each is guarded against zero.
void printTally(const char* name, const Tally& t)
{
    std::printf("%-34s %9zu %9zu %9zu %8.2f %% %8.2f %%\n", name, t.expected, t.found, t.right,
                t.expected ? 100.0 * double(t.right) / double(t.expected) : 100.0,
                t.found ? 100.0 * double(t.found - t.right) / double(t.found) : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? size_t(std::strtoul(argv[1], nullptr, 10)) : 50;
    // An argument that is no number parses as 0 and is refused here too. The upper limit keeps the
    // size within the uint32_t that importText takes: 1500 << 20 is 1572864000.
    if (megabytes == 0 || megabytes > 1500) {
        std::fprintf(stderr, "usage: zorva_chapters_bench [MB]   (1 to 1500)\n");
        return 2;
    }

    std::printf("%-34s %9s %9s %9s %10s %10s\n", "books (4 of 1 MB each)", "headings", "found", "right",
                "found", "false");
    Tally all;
    for (ChapterStyle style : {ChapterStyle::PartsAndChapters, ChapterStyle::EveryWord, ChapterStyle::English,
                               ChapterStyle::ChaptersAndNumbers, ChapterStyle::CapitalsTitles,
                               ChapterStyle::NumbersAlone}) {
        Tally sum;
        // The seed changes the section length as well as the text: seed 3 gives sections of 24000
        // bytes, except in the capitals style.
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            // Sections of 8 KB to 40 KB: capitals titles need long ones.
            const size_t section = style == ChapterStyle::CapitalsTitles ? 40000 : 8000 * seed;
            sum.add(measure(generateChapterBook(style, 1u << 20, section, seed)));
        }
        printTally(chapterStyleName(style), sum);
        all.add(sum);
    }
    printTally("all", all);
    // Indexed by HeadingLayout, so the names must keep the order of the enumerators, and a new
    // layout needs a name here.
    const char* const layoutNames[] = {"an empty line after", "an indented paragraph after",
                                       "two lines after two empty lines"};
    std::printf("\n%-34s %9s %9s %10s\n", "all, by layout", "headings", "right", "found");
    for (int k = 0; k < int(HeadingLayout::Count); ++k)
        std::printf("%-34s %9zu %9zu %8.2f %%\n", layoutNames[k], all.layoutExpected[k], all.layoutRight[k],
                    all.layoutExpected[k] ? 100.0 * double(all.layoutRight[k]) / double(all.layoutExpected[k]) : 0.0);

    const ChapterBook book = generateChapterBook(ChapterStyle::PartsAndChapters, megabytes << 20, 20000, 1);
    ImportResult imported = importText(book.file.data(), uint32_t(book.file.size()));
    if (!imported.ok) {
        std::fprintf(stderr, "zorva_chapters_bench: no memory for the text\n");
        return 2;
    }
    const DocumentText& text = imported.text;
    // The reflowed text holds no 0 byte, so memchr reads all of it.
    const void* volatile sink = nullptr;
    // The volatile sink forces each result to be stored, so the calls cannot be dropped as unused.
    const double memchrMs = medianMilliseconds(kRuns, [&] { sink = std::memchr(text.bytes, 0, text.length); });
    size_t headings = 0;
    // The saved settings go back before the second timing, and piecesFor below is also called
    // under them.
    const ParallelSettings all_threads = gParallel;
    gParallel.threads = 1;
    const double oneMs = medianMilliseconds(kRuns, [&] { headings = findChapters(text.bytes, text.length).headings.size(); });
    gParallel = all_threads;
    const double allMs = medianMilliseconds(kRuns, [&] { headings = findChapters(text.bytes, text.length).headings.size(); });
    std::printf("\ntext %u bytes, %zu headings, median of %d runs\n", text.length, headings, kRuns);
    // Bytes per millisecond divided by 1e6 is GB/s: 52428800 bytes in 10 ms give 5.24.
    std::printf("memchr            %8.1f ms  %6.2f GB/s\n", memchrMs, text.length / memchrMs / 1e6);
    std::printf("scan, 1 thread    %8.1f ms  %6.2f GB/s  %5.2f x memchr\n", oneMs, text.length / oneMs / 1e6,
                oneMs / memchrMs);
    std::printf("scan, %2u threads  %8.1f ms  %6.2f GB/s  %5.2f x memchr\n", piecesFor(text.length), allMs,
                text.length / allMs / 1e6, allMs / memchrMs);
    releaseDocumentText(imported.text);
    return 0;
}
