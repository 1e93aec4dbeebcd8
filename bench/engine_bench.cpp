// Throughput of the engine on a 50 MB book, each figure also as a share of
// memcpy of the same bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>

#include "bench/book_generator.h"
#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/encoding_detect.h"
#include "engine/justify.h"
#include "engine/line_table.h"
#include "engine/parallel.h"

namespace {

// Measures import, line layout, page preparation, code page conversion and encoding detection with
// Google Benchmark, on input that all derives from one generated book. Input is prepared outside
// the timed loops, and reportThroughput leaves an "MB/s" counter on the run. SummaryReporter
// gathers these counters by run name as the library reports them and at the end divides each by
// the rate of BM_Memcpy. Detection sets no such counter and so appears in the library's own table
// alone. Benchmarks with a thread argument change the global gParallel and restore it when they
// return.
constexpr size_t kBookBytes = 50u * 1000 * 1000;
constexpr uint32_t kViewWidth = 800;
constexpr uint32_t kPageLines = 40;

// Generated on the first call and kept until exit, so the cost is paid once however often the
// library calls a benchmark. The book is shared: code that has to modify it takes a copy, as
// BM_ConvertCodePage does.
const std::vector<uint8_t>& book()
{
    static const std::vector<uint8_t> bytes = generateRussianBook(kBookBytes);
    return bytes;
}

// A proportional screen font: narrow punctuation and spaces, wide capitals.
const CharWidthTable& fontWidths()
{
    static const CharWidthTable widths = [] {
        CharWidthTable w;
        for (uint32_t b = 0; b < 256; ++b)
            w.width[b] = 8;
        w.width[0x20] = 4;
        w.width['.'] = w.width[','] = w.width['!'] = 4;
        for (uint32_t b = 0xC0; b < 0xE0; ++b)
            w.width[b] = 11;
        // Small letters get widths of 8 to 10 in turn, so line widths depend on the letters and
        // not just on their number: 0xE0 is 224 and gets 10, 0xE1 gets 8, 0xE2 gets 9.
        for (uint32_t b = 0xE0; b < 0x100; ++b)
            w.width[b] = 8 + b % 3;
        return w;
    }();
    return widths;
}

// Argument 0 of a benchmark that works in pieces: its thread count, 0 for
// all the machine's cores as the program has it.
class ThreadsFromArgument {
public:
    // The settings are saved in the initializer, before the body overwrites the thread count.
    // Declare the object before the timed loop and keep it in scope until the loop ends.
    explicit ThreadsFromArgument(benchmark::State& state) : saved_(gParallel)
    {
        gParallel.threads = state.range(0) ? unsigned(state.range(0)) : coresForWork();
        state.SetLabel(std::to_string(gParallel.threads) + " threads");
    }
    // Without this, the benchmarks that run later in the process would inherit this one's thread
    // count.
    ~ThreadsFromArgument() { gParallel = saved_; }

private:
    ParallelSettings saved_;
};

// Takes the bytes of one iteration and must be called after the loop, when the iteration count is
// final.
void reportThroughput(benchmark::State& state, double bytesPerIteration)
{
    const double total = bytesPerIteration * double(state.iterations());
    state.SetBytesProcessed(int64_t(total));
    // kIsRate makes the library divide by the measured time: 10 iterations of 50 MB store 500, and
    // over 2 seconds that is reported as 250. The name is the key SummaryReporter looks for.
    state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& source = book();
    // Filling the target touches its pages before the timing starts, so this measures the copy
    // alone.
    std::vector<uint8_t> target(source.size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportThroughput(state, double(source.size()));
}

// The import writes into a new zero-filled buffer, whose pages the system
// hands out on first touch; this copy pays that cost too.
void BM_MemcpyIntoNewBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& source = book();
    for (auto _ : state) {
        void* target = std::calloc(source.size() + 20000, 1);
        std::memcpy(target, source.data(), source.size());
        // The buffer is freed unread, so without this the compiler could drop the copy.
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        std::free(target);
    }
    reportThroughput(state, double(source.size()));
}

void BM_ImportText(benchmark::State& state)
{
    const std::vector<uint8_t>& source = book();
    for (auto _ : state) {
        ImportResult result = importText(source.data(), uint32_t(source.size()));
        benchmark::DoNotOptimize(result.text.bytes);
        // The release is inside the loop because each import makes a new text; the figure includes
        // the cost of freeing it.
        releaseDocumentText(result.text);
    }
    reportThroughput(state, double(source.size()));
}

// The same book in UTF-8 and with bare LF line ends; the rate counts the
// Windows-1251 book's bytes, so it compares with BM_ImportText directly.
std::vector<uint8_t> utf8Book()
{
    uint32_t codePoint[256] = {};
    // Builds the reverse of cp1251ByteOf by trying every code point below 0x2200, which covers
    // Windows-1251, whose highest is U+2122. Going downwards lets the lowest code point win where
    // several give the same byte.
    for (uint32_t c = 0x2200; c-- > 0;) {
        const uint8_t b = cp1251ByteOf(c);
        // A '?' is also what comes back for a character without a byte, so it is accepted only
        // from the question mark itself; otherwise unrelated code points would claim that entry.
        if (b != '?' || c == '?')
            codePoint[b] = c;
    }
    std::vector<uint8_t> out;
    out.reserve(book().size() * 2);
    for (uint8_t b : book()) {
        const uint32_t c = codePoint[b];
        if (c < 0x80) {
            out.push_back(uint8_t(c));
        } else if (c < 0x800) {
            // Two bytes cover the Russian letters: U+0410 becomes D0 90.
            out.push_back(uint8_t(0xC0 | c >> 6));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        } else {
            // Three bytes are for signs such as U+2116, which becomes E2 84 96.
            out.push_back(uint8_t(0xE0 | c >> 12));
            out.push_back(uint8_t(0x80 | (c >> 6 & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void BM_ImportUtf8Text(benchmark::State& state)
{
    // Static because the library may call the function several times while it settles on an
    // iteration count; the conversion then runs once.
    static const std::vector<uint8_t> source = utf8Book();
    for (auto _ : state) {
        ImportResult result = importText(source.data(), uint32_t(source.size()), TextEncoding::Utf8);
        benchmark::DoNotOptimize(result.text.bytes);
        releaseDocumentText(result.text);
    }
    reportThroughput(state, double(book().size()));
}

void BM_ImportBareLfText(benchmark::State& state)
{
    static const std::vector<uint8_t> source = [] {
        std::vector<uint8_t> out;
        for (size_t k = 0; k < book().size(); ++k) {
            // Drops a CR only when an LF follows, so 0D 0A becomes 0A while a lone CR stays. The
            // bounds test comes before the read of the next byte, which matters for a CR at the
            // very end.
            if (!(book()[k] == 0x0D && k + 1 < book().size() && book()[k + 1] == 0x0A))
                out.push_back(book()[k]);
        }
        return out;
    }();
    for (auto _ : state) {
        ImportResult result = importText(source.data(), uint32_t(source.size()));
        benchmark::DoNotOptimize(result.text.bytes);
        releaseDocumentText(result.text);
    }
    reportThroughput(state, double(book().size()));
}

void BM_LayoutLines(benchmark::State& state)
{
    const std::vector<uint8_t>& source = book();
    ImportResult imported = importText(source.data(), uint32_t(source.size()));
    // Made after the import, so the thread count applies to the layout and not to the preparation.
    const ThreadsFromArgument threads(state);
    for (auto _ : state) {
        LineTable table = layoutLines(imported.text.bytes, imported.text.length, fontWidths(), kViewWidth - 10);
        benchmark::DoNotOptimize(table.cells);
        releaseLineTable(table);
    }
    // The rate counts the imported text's bytes, which are what the layout reads, and not those of
    // the file.
    reportThroughput(state, double(imported.text.length));
    releaseDocumentText(imported.text);
}

void BM_PreparePage(benchmark::State& state)
{
    const std::vector<uint8_t>& source = book();
    ImportResult imported = importText(source.data(), uint32_t(source.size()));
    LineTable table = layoutLines(imported.text.bytes, imported.text.length, fontWidths(), kViewWidth - 10);
    AdvanceArray advances;
    initAdvanceArray(advances);
    // A page from the middle of the book.
    const uint32_t first = lineCount(table) / 2;
    // Summed before the timing, as the lines differ in length. The page needs kPageLines lines
    // from the middle on, so the table must have at least 80.
    double pageBytes = 0;
    for (uint32_t i = first; i < first + kPageLines; ++i)
        pageBytes += screenLine(table, imported.text, i).length;
    for (auto _ : state) {
        for (uint32_t i = first; i < first + kPageLines; ++i) {
            // Looking the line up is part of the timed work, along with preparing it.
            const ScreenLine line = screenLine(table, imported.text, i);
            benchmark::DoNotOptimize(prepareLine(imported.text.bytes + line.start, line.length, line.endsParagraph,
                                                 int32_t(kViewWidth - 10), fontWidths(), advances));
        }
        benchmark::ClobberMemory();
    }
    reportThroughput(state, pageBytes);
    releaseAdvanceArray(advances);
    releaseLineTable(table);
    releaseDocumentText(imported.text);
}

void BM_ConvertCodePage(benchmark::State& state)
{
    // A private copy, because the conversion works in place and the book is shared.
    std::vector<uint8_t> text = book();
    const ThreadsFromArgument threads(state);
    for (auto _ : state) {
        convertCodePage(text.data(), uint32_t(text.size()), TextEncoding::Ascii);
        benchmark::ClobberMemory();
    }
    reportThroughput(state, double(text.size()));
}

// The generated book holds only letters, spaces, punctuation and CR LF, so
// these conversions need no table of the other symbols.
std::vector<uint8_t> bookAs(DetectedEncoding encoding)
{
    const std::vector<uint8_t>& source = book();
    std::vector<uint8_t> out;
    out.reserve(source.size() * 2);
    uint8_t toKoi8r[256];
    // Inverts the KOI8-R table, so that a Windows-1251 byte finds its KOI8-R byte; 0xC0, the
    // capital A, finds 0xE1.
    for (uint32_t b = 0; b < 256; ++b)
        toKoi8r[kKoi8rToCp1251[b]] = uint8_t(b);
    for (const uint8_t b : source) {
        // Bytes below 0xC0 here are ASCII, the same in each of the one-byte encodings and in
        // UTF-8. UTF-16 is kept out of this branch because there even ASCII takes two bytes.
        if ((b < 0xC0 && encoding != DetectedEncoding::Utf16le) || encoding == DetectedEncoding::Ansi) {
            out.push_back(b);
        } else if (encoding == DetectedEncoding::Koi8r) {
            out.push_back(toKoi8r[b]);
        } else if (encoding == DetectedEncoding::Utf16le) {
            // The letters run in the same order in both sets, so an offset is enough: 0xFF gives
            // U+044F, written low byte first as 4F 04.
            const uint32_t cp = b < 0x80 ? b : 0x0410 + (b - 0xC0);
            out.push_back(uint8_t(cp & 0xFF));
            out.push_back(uint8_t(cp >> 8));
        } else { // UTF-8 of U+0410 to U+044F
            const uint32_t cp = 0x0410 + (b - 0xC0);
            out.push_back(uint8_t(0xC0 | (cp >> 6)));
            out.push_back(uint8_t(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Each iteration is one open's detection over the book in memory, as when
// the file is in the cache.
void BM_DetectEncoding(benchmark::State& state)
{
    const DetectedEncoding encoding = DetectedEncoding(state.range(0));
    const std::vector<uint8_t> bytes = bookAs(encoding);
    DetectedEncoding found = DetectedEncoding::Ascii;
    for (auto _ : state) {
        found = detectEncoding(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(found);
    }
    // A wrong answer makes the timing meaningless, so the run is reported as an error. The check
    // stands outside the loop and costs no measured time.
    if (found != encoding)
        state.SkipWithError("detected a different encoding");
    state.SetLabel(std::string(detectedEncodingName(encoding)) + ", " + std::to_string(bytes.size() / 1000000) + " MB");
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoNewBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportUtf8Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBareLfText)->Unit(benchmark::kMillisecond);
// Argument 1 is one thread and 0 all cores. Real time is needed because the default, the CPU time
// of the main thread, would leave out work done on other threads.
BENCHMARK(BM_LayoutLines)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertCodePage)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEncoding)
    ->Arg(int(DetectedEncoding::Ansi))
    ->Arg(int(DetectedEncoding::Koi8r))
    ->Arg(int(DetectedEncoding::Utf8))
    ->Arg(int(DetectedEncoding::Utf16le))
    ->Unit(benchmark::kMillisecond);

} // namespace

// Prints, after the usual table, each figure in MB/s and as a share of the
// memcpy of the same bytes measured in the same run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Called as results come in, so the rates have to be kept until Finalize. The base class still
    // prints its own table; runs without the counter are passed over, and a repeated name keeps
    // its last rate.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("MB/s");
            if (found != run.counters.end())
                rates_[run.benchmark_name()] = found->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // If a filter left BM_Memcpy out, this lookup adds it with a rate of 0; the shares are
        // then printed as 0 instead of dividing by zero.
        const double memcpyRate = rates_["BM_Memcpy"];
        std::printf("\n%-24s %10s %12s\n", "operation", "MB/s", "of memcpy");
        for (const auto& [name, rate] : rates_)
            std::printf("%-24s %10.0f %11.1f %%\n", name.c_str(), rate, memcpyRate > 0 ? 100.0 * rate / memcpyRate : 0.0);
    }

private:
    std::map<std::string, double> rates_;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so what remains is a mistake and ends
    // the program before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
