// Figures, not checks: how large a book the reader opens in its address
// space, how long the open takes to its first page, and what the process
// holds then. The book is made outside this process (a book made here
// would take the address space it is to be measured in) and named by the
// environment variable ZORVA_LARGE_BOOK; bench/large_books.sh makes them
// and runs this. Disabled by default; run with
// --gtest_also_run_disabled_tests --gtest_filter=LargeBookMeasure.*
// (ImportTheBookNamedInZorvaLargeBook is the engine's part alone, for a
// book in an encoding the open does not take from the menu.)
// ZORVA_ENGINE_THREADS=N puts the engine on N threads for both.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/app.h"
#include "base/messages.h"
#include "engine/document_text.h"
#include "engine/line_table.h"
#include "engine/parallel.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/mapped_file_source.h"
#include "shell/pending_open.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "tests/window/process_counters.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

using Clock = std::chrono::steady_clock;

// The engine on as many threads as ZORVA_ENGINE_THREADS says, for timing it
// on a machine of fewer cores; all of them when it is not set.
class LargeBookMeasure : public zb::BookTest {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        const char* threads = std::getenv("ZORVA_ENGINE_THREADS");
        if (threads && *threads)
            gParallel.threads = unsigned(std::strtoul(threads, nullptr, 10));
    }
    void TearDown() override
    {
        gParallel = saved_;
        zb::BookTest::TearDown();
    }

private:
    ParallelSettings saved_ = gParallel;
};

double millisecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

uint64_t sizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

struct Outcome {
    bool opened;
    size_t messages;
    double toFirstPage;
};

// One message, from its sending to the first page painted, with the
// message boxes it shows answered.
Outcome timeMessage(UINT message, WPARAM wParam)
{
    const uint32_t* cellsBefore = gLineTable.cells;
    zb::MessageBoxes messages;
    const auto t0 = Clock::now();
    SendMessageA(gApp.mainWindow, message, wParam, 0);
    UpdateWindow(gApp.view);
    const double ms = millisecondsSince(t0);
    zw::pump();
    const size_t shown = messages.finish().size();
    return {shown == 0 && gLineTable.cells != cellsBefore, shown, ms};
}

// The reader goes on working with whatever is on screen: a page down moves
// it and paints the page.
void expectTheWindowWorks(const std::string& title)
{
    EXPECT_EQ(zb::title(), title);
    const uint32_t top = gViewport.topLine;
    zw::pressKey(VK_NEXT);
    EXPECT_GT(gViewport.topLine.load(), top);
    const zw::Shot page(gApp.view);
    EXPECT_GT(page.inkRight(0, page.height(), RGB(255, 255, 255)), 0) << "text on the page";
}

TEST_F(LargeBookMeasure, DISABLED_OpenTheBookNamedInZorvaLargeBook)
{
    const char* named = std::getenv("ZORVA_LARGE_BOOK");
    if (!named || !*named)
        GTEST_SKIP() << "no book named in ZORVA_LARGE_BOOK";
    const std::string path = named;
    const uint64_t bytes = sizeOf(path);
    ASSERT_GT(bytes, 0u) << path;

    // A small book on screen first, which a failed open must leave there.
    openNew("малая.txt", zb::sentenceLines(3000, "Малая "));
    ASSERT_EQ(zb::title(), "Zorvaline - малая.txt");
    const uint8_t* smallText = gDocument.bytes;
    const zp::MemoryCounters before = zp::memoryCounters();

    // The open itself runs inside the sent message, not a later pump.
    requestOpen(path.c_str());
    const Outcome open = timeMessage(UM_OPENPENDING, 0);
    const zp::MemoryCounters opened = zp::memoryCounters();
    const char* name = std::strrchr(path.c_str(), '\\');
    const std::string largeTitle = std::string("Zorvaline - ") + (name ? name + 1 : path.c_str());
    // Read again each way while it is on screen: its text and the new one
    // at once. Back in Windows-1251 the place is where it was.
    const struct {
        const char* name;
        WPARAM command;
    } ways[] = {{"866", IDM_ENC_ASCII}, {"KOI8R", IDM_ENC_KOI8R}, {"UTF8", IDM_ENC_UTF8}, {"ANSI", IDM_ENC_ANSI}};
    Outcome reencodes[4] = {};
    uint32_t lines = 0;
    bool placeKept = false;
    int64_t linesAway = 0;
    if (open.opened) {
        EXPECT_EQ(gBook.bookFileSize, uint32_t(bytes));
        lines = gViewport.lineCount;
        for (int k = 0; k < 5; ++k)
            zw::pressKey(VK_NEXT);
        const uint32_t place = gViewport.readingOffset;
        const uint32_t top = gViewport.topLine;
        placeKept = true;
        for (int k = 0; k < 4; ++k) {
            reencodes[k] = timeMessage(WM_COMMAND, ways[k].command);
            // Exact between single-byte encodings; through UTF-8 the share of
            // the text, whose length changes.
            if (k < 2)
                placeKept = placeKept && gViewport.readingOffset == place;
        }
        linesAway = int64_t(gViewport.topLine) - int64_t(top);
        expectTheWindowWorks(largeTitle);
    } else {
        EXPECT_EQ(open.messages, 1u) << "the open error, once";
        EXPECT_EQ(gDocument.bytes, smallText) << "the small book stays on screen";
        expectTheWindowWorks("Zorvaline - малая.txt");
    }

    std::printf("large book %.0f MB (%llu bytes): %s, %.0f ms from the command to the page painted", bytes / 1e6,
                static_cast<unsigned long long>(bytes), open.opened ? "opened" : "open error", open.toFirstPage);
    if (open.opened) {
        std::printf(", %u lines; re-encoded", unsigned(lines));
        for (int k = 0; k < 4; ++k)
            std::printf(" %s %s %.0f ms%s", ways[k].name, reencodes[k].opened ? "in" : "FAILED after",
                        reencodes[k].toFirstPage, k < 3 ? "," : "");
        std::printf("; place %s through 866 and KOI8R, %lld lines from it back from UTF8",
                    placeKept ? "kept" : "LOST", static_cast<long long>(linesAway));
    }
    std::printf("\n");
    std::printf("  before: %s\n", zp::describe(before).c_str());
    std::printf("  after:  %s\n", zp::describe(opened).c_str());
    RecordProperty("opened", open.opened ? 1 : 0);
    RecordProperty("open_to_first_page_ms", int(open.toFirstPage));
}

// The engine's part of an open: the book mapped as the open maps it,
// imported in the encoding named by ZORVA_LARGE_BOOK_ENCODING (ansi or
// utf8) and laid out for the window's width and font.
TEST_F(LargeBookMeasure, DISABLED_ImportTheBookNamedInZorvaLargeBook)
{
    const char* named = std::getenv("ZORVA_LARGE_BOOK");
    if (!named || !*named)
        GTEST_SKIP() << "no book named in ZORVA_LARGE_BOOK";
    const char* encodingName = std::getenv("ZORVA_LARGE_BOOK_ENCODING");
    const bool utf8 = encodingName && std::strcmp(encodingName, "utf8") == 0;
    HANDLE file = CreateFileA(named, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << named;
    const DWORD size = GetFileSize(file, nullptr);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    MappedFileSource source(mapping);

    const auto t0 = Clock::now();
    ImportResult imported =
        importBook(source, size, utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi, UnicodeForm::ByMark);
    const double importMs = millisecondsSince(t0);
    ASSERT_TRUE(imported.ok);
    const auto t1 = Clock::now();
    LineTable table = layoutLines(imported.text.bytes, imported.text.length, gCharWidths, layoutWidth());
    const double layoutMs = millisecondsSince(t1);
    ASSERT_NE(table.cells, nullptr);
    std::printf("engine %s %.0f MB (%lu bytes): import %.0f ms, layout %.0f ms, %u lines, %u threads\n",
                utf8 ? "utf8" : "ansi", size / 1e6, static_cast<unsigned long>(size), importMs, layoutMs,
                unsigned(lineCount(table)), piecesFor(size));
    releaseLineTable(table);
    releaseDocumentText(imported.text);
    CloseHandle(mapping);
    CloseHandle(file);
}

} // namespace
