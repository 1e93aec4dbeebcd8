// The chapters of the book on screen: the scan that runs after the first
// page is painted and again after a re-encode, and that a swap stops and
// waits for before the text goes; the contents dialog, and the next and
// previous chapter through the one jump.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/chapter_scan.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

// `chapters` headings "Глава k" at the text's start and after an empty
// line, each followed by an empty line and `lines` one-line paragraphs.
std::string chapterBook(int chapters, int lines, const char* word = "Строка")
{
    std::string book;
    for (int k = 1; k <= chapters; ++k) {
        if (k > 1)
            book += "\r\n";
        book += "Глава " + std::to_string(k) + "\r\n\r\n" + zb::sentenceLines(lines, word);
    }
    return book;
}

// Where "Глава k" starts in the text on screen.
uint32_t headingOffset(int k)
{
    const std::string text = zb::documentText();
    const std::string title = "Глава " + std::to_string(k) + "\r\n";
    const size_t at = text.rfind(title, 0) == 0 && k == 1 ? 0 : text.find("\n" + title);
    return at == 0 ? 0 : uint32_t(at + 1);
}

bool waitForChapters()
{
    return zw::pumpUntil([] { return gChapters.found; }, 5000);
}

std::vector<uint32_t> foundOffsets()
{
    std::vector<uint32_t> offsets;
    for (const Heading& h : gChapters.headings)
        offsets.push_back(h.offset);
    return offsets;
}

std::vector<uint32_t> expectedOffsets(int chapters)
{
    std::vector<uint32_t> offsets;
    for (int k = 1; k <= chapters; ++k)
        offsets.push_back(headingOffset(k));
    return offsets;
}

using ChapterScan = zb::BookTest;

// What the chapter state was as the view's first paint began, read there
// on the main thread by subclassing the view.
class FirstPaintLook {
public:
    FirstPaintLook() { previous_ = WNDPROC(SetWindowLongPtrA(gApp.view, GWLP_WNDPROC, LONG_PTR(proc))); }
    ~FirstPaintLook() { SetWindowLongPtrA(gApp.view, GWLP_WNDPROC, LONG_PTR(previous_)); }
    static bool seen;
    static bool scanStarted; // running or found by then

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT && !seen) {
            seen = true;
            scanStarted = gChapters.running || gChapters.found;
        }
        return CallWindowProcA(previous_, window, message, wParam, lParam);
    }
    static WNDPROC previous_;
};
bool FirstPaintLook::seen = false;
bool FirstPaintLook::scanStarted = false;
WNDPROC FirstPaintLook::previous_ = nullptr;

TEST_F(ChapterScan, RunsOnceTheFirstPageIsPaintedAndHandsItsHeadingsOver)
{
    FirstPaintLook::seen = false;
    const uint32_t before = zr::passes(TestHook::ChapterScan);
    {
        const FirstPaintLook look;
        openNew("chapters.txt", chapterBook(5, 40));
    }
    ASSERT_TRUE(FirstPaintLook::seen);
    EXPECT_FALSE(FirstPaintLook::scanStarted) << "the scan started before the first page was painted";
    ASSERT_TRUE(waitForChapters());

    EXPECT_EQ(zr::passes(TestHook::ChapterScan), before + 1);
    EXPECT_FALSE(gChapters.running);
    EXPECT_EQ(foundOffsets(), expectedOffsets(5));
    for (const Heading& h : gChapters.headings)
        EXPECT_EQ(h.level, 1);
}

TEST_F(ChapterScan, TheWelcomeTextAndABookWithoutHeadingsHaveNone)
{
    openNew("chapters.txt", chapterBook(3, 30));
    showWelcomeText();
    zw::pump();
    EXPECT_FALSE(gBook.bookLoaded);
    EXPECT_TRUE(gChapters.found);
    EXPECT_FALSE(gChapters.running);
    EXPECT_TRUE(gChapters.headings.empty());
    openNew("plain.txt", zb::sentenceLines(100));
    ASSERT_TRUE(waitForChapters());
    EXPECT_TRUE(gChapters.headings.empty());
}

// The scan of the first book is held in its thread after reading the text
// while the second book comes: the swap waits for it, so the text it read
// was still on screen when it ended, and its result is not the new book's.
TEST_F(ChapterScan, ASwapStopsTheScanAndWaitsForItBeforeTheTextGoes)
{
    const std::string first = openNew("first.txt", zb::sentenceLines(50));
    ASSERT_TRUE(waitForChapters());
    std::atomic<const uint8_t*> seenAtScanEnd{nullptr};
    std::atomic<int> looks{0};
    const zr::PauseAt pause(TestHook::ChapterScan, 300);
    const zr::LookAt look(TestHook::ChapterScan, [&] {
        if (looks++ == 0)
            seenAtScanEnd = gDocument.bytes;
    });
    openNew("chapters.txt", chapterBook(3, 30));
    const uint8_t* scanned = gDocument.bytes;
    ASSERT_TRUE(gChapters.running) << "the scan had started after the paint";
    openNew("other.txt", chapterBook(4, 20, "Другая"));
    EXPECT_EQ(seenAtScanEnd.load(), scanned) << "the text went while the scan was in it";
    ASSERT_TRUE(waitForChapters());
    EXPECT_EQ(foundOffsets(), expectedOffsets(4));
}

// KOI8-R read as ANSI has no heading words; read again as KOI8-R it has.
TEST_F(ChapterScan, RunsAgainAfterAReencode)
{
    const bool finding = gOptions.findEncoding;
    gOptions.findEncoding = false;
    openNew("koi8.txt", zb::fromCp1251(chapterBook(3, 30), 20866));
    gOptions.findEncoding = finding;
    ASSERT_TRUE(waitForChapters());
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    EXPECT_TRUE(gChapters.headings.empty());
    zb::command(IDM_ENC_KOI8R);
    ASSERT_TRUE(waitForChapters());
    EXPECT_EQ(foundOffsets(), expectedOffsets(3));
}

} // namespace
