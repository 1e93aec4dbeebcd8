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
#include "view/navigation.h"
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

// A fresh book has no pace yet: the title says "—" for the time left.
const char kContents[] = "Содержание (до конца главы: —, книги: —)";
const char kContentsNoChapters[] = "Содержание (до конца книги: —)";

std::vector<std::string> listItems(HWND dialog, int id)
{
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::string> items;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
        items.push_back(text);
    }
    return items;
}

void pressEnter(HWND dialog)
{
    HWND focus = zd::mainThreadFocus();
    HWND target = focus && IsChild(dialog, focus) ? focus : dialog;
    PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(target, WM_KEYUP, VK_RETURN, LPARAM(0xC01C0001u));
}

void selectItem(HWND dialog, int id, int item)
{
    SendDlgItemMessageA(dialog, id, LB_SETCURSEL, WPARAM(item), 0);
}

// What the contents dialog showed when it came up.
struct ContentsSeen {
    std::vector<std::string> items;
    int selected = -2;
    bool enabled = false;
    bool listHasFocus = false;
};

ContentsSeen look(HWND dialog)
{
    ContentsSeen seen;
    seen.items = listItems(dialog, IDC_CONTENTS_LIST);
    HWND list = GetDlgItem(dialog, IDC_CONTENTS_LIST);
    seen.selected = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
    seen.enabled = IsWindowEnabled(list) != FALSE;
    seen.listHasFocus = zd::mainThreadFocus() == list;
    return seen;
}

// A book of parts and chapters, 20 lines to the page: 4 chapters of 40
// lines under two parts.
std::string partsBook()
{
    std::string book;
    for (int k = 1; k <= 4; ++k) {
        if (k > 1)
            book += "\r\n";
        if (k == 1 || k == 3)
            book += std::string("Часть ") + (k == 1 ? "первая" : "вторая") + "\r\n\r\n";
        book += "Глава " + std::to_string(k) + "\r\n\r\n" + zb::sentenceLines(40);
    }
    return book;
}

class Contents : public zb::BookTest {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        openNew("parts.txt", partsBook());
        ASSERT_TRUE(waitForChapters());
        ASSERT_EQ(gChapters.headings.size(), 6u);
    }
    uint32_t lineOf(int heading) const { return lineHolding(gChapters.headings[size_t(heading)].offset); }
    static uint32_t percentOf(uint32_t offset) { return uint32_t(uint64_t(offset) * 100 / gDocument.length); }
};

TEST_F(Contents, ListsTheHeadingsIndentedWithTheirPercentAndSelectsTheReadingLinesChapter)
{
    // Two lines into the chapter of "Глава 3", under the second part.
    jumpTo(gChapters.headings[4].offset, 0, BackPush::Never);
    zw::pressKey(VK_DOWN);
    zw::pressKey(VK_DOWN);
    const uint32_t top = gViewport.topLine;
    ContentsSeen seen;
    zd::Driver driver(kContents, [&](HWND dialog) {
        seen = look(dialog);
        zd::pressEscape(dialog);
    });
    zb::command(IDM_ACCEL_CONTENTS);
    ASSERT_NE(driver.finish(), nullptr);

    std::vector<std::string> expected;
    const char* const titles[] = {"Часть первая", "    Глава 1", "    Глава 2", "Часть вторая", "    Глава 3",
                                  "    Глава 4"};
    for (int i = 0; i < 6; ++i)
        expected.push_back(std::string(titles[i]) + "\t" + std::to_string(percentOf(gChapters.headings[size_t(i)].offset)) + "%");
    EXPECT_EQ(seen.items, expected);
    EXPECT_EQ(seen.selected, 4);
    EXPECT_TRUE(seen.enabled);
    EXPECT_TRUE(seen.listHasFocus);
    EXPECT_EQ(gViewport.topLine.load(), top) << "Esc moves nothing";
}

struct Choice {
    const char* name;
    void (*choose)(HWND dialog);
};

void enterKey(HWND dialog) { pressEnter(dialog); }
void doubleClick(HWND dialog)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CONTENTS_LIST, LBN_DBLCLK),
                 LPARAM(GetDlgItem(dialog, IDC_CONTENTS_LIST)));
}
void goButton(HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

class ContentsChoice : public Contents, public testing::WithParamInterface<Choice> {};

TEST_P(ContentsChoice, JumpsToTheHeadingAndBackReturns)
{
    zw::pressKey(VK_DOWN);
    const uint32_t before = gViewport.topLine;
    HWND seenDialog = nullptr;
    zd::Driver driver(kContents, [&](HWND dialog) {
        seenDialog = dialog;
        selectItem(dialog, IDC_CONTENTS_LIST, 4);
        GetParam().choose(dialog);
        zd::waitGone(dialog, 2000);
    });
    zb::command(IDM_CONTENTS);
    ASSERT_NE(driver.finish(), nullptr);
    EXPECT_FALSE(IsWindow(seenDialog));
    EXPECT_EQ(gViewport.topLine.load(), lineOf(4));
    zb::command(IDM_ACCEL_BACK);
    EXPECT_EQ(gViewport.topLine.load(), before);
}

const Choice kChoices[] = {{"Enter", enterKey}, {"DoubleClick", doubleClick}, {"Button", goButton}};
INSTANTIATE_TEST_SUITE_P(Ways, ContentsChoice, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

TEST_F(Contents, ABookWithoutHeadingsSaysSoInADisabledList)
{
    openNew("plain.txt", zb::sentenceLines(100));
    ASSERT_TRUE(waitForChapters());
    ContentsSeen seen;
    zd::Driver driver(kContentsNoChapters, [&](HWND dialog) {
        seen = look(dialog);
        pressEnter(dialog);
        zd::waitGone(dialog, 500);
        zd::pressEscape(dialog);
    });
    zb::command(IDM_CONTENTS);
    ASSERT_NE(driver.finish(), nullptr);
    EXPECT_EQ(seen.items, std::vector<std::string>{"В этой книге не найдено глав"});
    EXPECT_FALSE(seen.enabled);
    EXPECT_EQ(gViewport.topLine.load(), 0u);
}

// The scan is held at its end while the dialog comes up: it says so, and
// fills in once the scan's message arrives.
TEST_F(Contents, SaysTheScanStillRunsAndFillsInWhenItEnds)
{
    std::atomic<bool> release{false};
    const zr::LookAt hold(TestHook::ChapterScan, [&] {
        while (!release)
            Sleep(5);
    });
    openNew("again.txt", partsBook());
    ASSERT_TRUE(gChapters.running);
    ContentsSeen during;
    ContentsSeen after;
    zd::Driver driver(kContents, [&](HWND dialog) {
        during = look(dialog);
        release = true;
        for (int i = 0; i < 200 && !IsWindowEnabled(GetDlgItem(dialog, IDC_CONTENTS_LIST)); ++i)
            Sleep(10);
        after = look(dialog);
        zd::pressEscape(dialog);
    });
    zb::command(IDM_CONTENTS);
    ASSERT_NE(driver.finish(), nullptr);
    release = true;
    EXPECT_EQ(during.items, std::vector<std::string>{"Идёт поиск глав..."});
    EXPECT_FALSE(during.enabled);
    EXPECT_EQ(after.items.size(), 6u);
    EXPECT_TRUE(after.enabled);
    EXPECT_EQ(after.selected, 0);
}

TEST_F(Contents, NextAndPreviousChapterMoveThroughTheHeadingsAndStopAtTheEnds)
{
    // At line 0 the first heading is on top; the next is the second.
    const uint32_t expectedNext[] = {lineOf(1), lineOf(2), lineOf(3), lineOf(4), lineOf(5)};
    for (uint32_t line : expectedNext) {
        zb::command(IDM_ACCEL_NEXT_CHAPTER);
        EXPECT_EQ(gViewport.topLine.load(), line);
    }
    // The last heading: nothing moves, no Back entry is made.
    const uint32_t depth = gBackStack.depth;
    zb::command(IDM_NEXT_CHAPTER);
    EXPECT_EQ(gViewport.topLine.load(), lineOf(5));
    EXPECT_EQ(gBackStack.depth, depth);

    // Inside the fifth heading's chapter the previous is its own heading.
    jumpTo(gChapters.headings[4].offset, 0, BackPush::Never);
    zw::pressKey(VK_DOWN);
    zb::command(IDM_ACCEL_PREV_CHAPTER);
    EXPECT_EQ(gViewport.topLine.load(), lineOf(4));
    zb::command(IDM_PREV_CHAPTER);
    EXPECT_EQ(gViewport.topLine.load(), lineOf(3));
    zb::command(IDM_ACCEL_BACK);
    EXPECT_EQ(gViewport.topLine.load(), lineOf(4));

    jumpTo(0, 0, BackPush::Never);
    zb::command(IDM_PREV_CHAPTER);
    EXPECT_EQ(gViewport.topLine.load(), 0u);
}

// Through the program's loop: Ctrl+PgDn is the next chapter, PgDn a page.
TEST_F(Contents, CtrlPageDownIsTheNextChapterAndPageDownAPage)
{
    zw::setModifiers(true, false, false);
    PostMessageA(gApp.mainWindow, WM_KEYDOWN, VK_NEXT, 1);
    PostMessageA(gApp.mainWindow, WM_KEYUP, VK_NEXT, LPARAM(0xC0000001u));
    EXPECT_EQ(zw::runProgramLoopOver(7), 7);
    zw::setModifiers(false, false, false);
    EXPECT_EQ(gViewport.topLine.load(), lineOf(1));
    zw::pressKey(VK_NEXT);
    EXPECT_EQ(gViewport.topLine.load(), lineOf(1) + uint32_t(zb::kVisibleLines) - 1);
}

// While Go to is up, the book's commands do nothing, then or after.
TEST_F(Contents, RefusedWhileADialogIsUp)
{
    zd::DialogTally tally([] {
        for (WORD id : {IDM_ACCEL_NEXT_CHAPTER, IDM_NEXT_CHAPTER, IDM_PREV_CHAPTER, IDM_CONTENTS, IDM_ACCEL_CONTENTS})
            PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
    });
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_GOTO, 0);
    zw::pump();
    tally.finish();
    EXPECT_EQ(tally.total(), 1);
    EXPECT_EQ(tally.firstCaption(), "Переход по тексту");
    EXPECT_EQ(gViewport.topLine.load(), 0u);
}

TEST_F(Contents, NothingOnTheWelcomeText)
{
    showWelcomeText();
    zw::pump();
    zd::DialogTally tally;
    for (WORD id : {IDM_CONTENTS, IDM_NEXT_CHAPTER, IDM_ACCEL_NEXT_CHAPTER})
        PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
    zw::pump();
    tally.finish();
    EXPECT_EQ(tally.total(), 0);
    EXPECT_EQ(gViewport.topLine.load(), 0u);
}

} // namespace
