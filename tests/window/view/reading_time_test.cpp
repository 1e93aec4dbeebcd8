// The time left to the end of the chapter and of the book: the percent
// readout's tooltip from the reader's moves over minutes of a test clock,
// from auto-scroll's rate while it runs, the contents dialog's title and
// the full-screen strip.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/speed_controls.h"
#include "base/app.h"
#include "engine/reading_pace.h"
#include "res/resource.h"
#include "shell/full_screen.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/chapter_scan.h"
#include "view/reading_time.h"
#include "view/viewport.h"

namespace {

DWORD gNow = 0;

DWORD WINAPI testClock()
{
    return gNow;
}

// Three chapters of a heading, an empty line and 100 one-line paragraphs.
std::string chapterBook()
{
    std::string book;
    for (int k = 1; k <= 3; ++k) {
        if (k > 1)
            book += "\r\n";
        book += "Глава " + std::to_string(k) + "\r\n\r\n" + zb::sentenceLines(100);
    }
    return book;
}

std::wstring tipText()
{
    wchar_t text[256] = {};
    TTTOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = gApp.panel;
    info.uId = UINT_PTR(GetDlgItem(gApp.panel, IDC_TB_PERCENT));
    info.lpszText = text;
    SendMessageW(readingTimeTip(), TTM_GETTEXTW, WPARAM(256), LPARAM(&info));
    return text;
}

std::string cp1251(const std::wstring& text)
{
    char bytes[512] = {};
    const int length =
        WideCharToMultiByte(1251, 0, text.c_str(), int(text.size()), bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, size_t(length));
}

// The line the second chapter's heading is on.
uint32_t secondChapterLine()
{
    return firstLineFrom(gChapters.headings.at(1).offset);
}

int64_t minutes(uint32_t lines, double perMinute)
{
    return int64_t(std::llround(lines / perMinute));
}

// What the readout says with the top line in the first chapter.
std::wstring expectedInFirstChapter(double perMinute)
{
    const uint32_t top = gViewport.topLine;
    return readingTimeText(minutes(secondChapterLine() - top, perMinute),
                           minutes(gViewport.lineCount - top, perMinute));
}

const std::wstring kNoPace = L"До конца главы: —, до конца книги: —";

class ReadingTime : public zb::BookTest {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        gReadingClock = testClock;
        gNow = 5000;
        openNew("главы.txt", chapterBook());
        ASSERT_TRUE(zw::pumpUntil([] { return gChapters.found; }, 5000));
        ASSERT_EQ(gChapters.headings.size(), 3u);
        ASSERT_GT(secondChapterLine(), 100u);
        ASSERT_EQ(gViewport.visibleLines.load(), uint32_t(zb::kVisibleLines));
    }
    void TearDown() override
    {
        if (gAutoScroll.autoScrollRunning)
            za::AutoScrollTest::stopAndSettle();
        if (gFullScreen.on)
            zb::command(IDM_FULLSCREEN);
        za::AutoScrollTest::useMode(ScrollMode::Smooth, 20);
        gAutoScroll.halfScreenLevel = 61;
        gAutoScroll.waveLevel = 61;
        gReadingClock = GetTickCount;
        zb::BookTest::TearDown();
    }

    // Line Down every 6 s for two minutes: 10 lines a minute from then on.
    void readTwoMinutesAtTenLines()
    {
        zw::pressKey(VK_DOWN);
        for (int k = 1; k <= 20; ++k) {
            gNow += 6000;
            zw::pressKey(VK_DOWN);
        }
    }
};

TEST_F(ReadingTime, TheReadoutsTipFollowsThePaceOnceTwoMinutesAreCounted)
{
    HWND tip = readingTimeTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(tipText(), kNoPace);

    // 19 lines in 1 min 54 s: no pace yet.
    zw::pressKey(VK_DOWN);
    for (int k = 1; k <= 19; ++k) {
        gNow += 6000;
        zw::pressKey(VK_DOWN);
    }
    EXPECT_EQ(tipText(), kNoPace);
    gNow += 6000;
    zw::pressKey(VK_DOWN);
    ASSERT_EQ(gViewport.topLine.load(), 21u);
    EXPECT_EQ(tipText(), expectedInFirstChapter(10)) << "20 lines in 2 minutes";

    // Three minutes away: the move that ends the pause counts nothing; a
    // page 6 s later counts its 19 lines.
    gNow += 3 * 60000;
    zw::pressKey(VK_DOWN);
    gNow += 6000;
    zw::pressKey(VK_NEXT);
    ASSERT_EQ(gViewport.topLine.load(), 41u);
    const double paced = 39 * 60.0 / 126;
    EXPECT_EQ(tipText(), expectedInFirstChapter(paced));

    // End is a jump, not reading: the pace stays, the last page is left.
    gNow += 1000;
    zw::pressKey(VK_END);
    const uint32_t left = gViewport.lineCount - gViewport.topLine;
    ASSERT_LE(left, uint32_t(zb::kVisibleLines));
    EXPECT_EQ(tipText(), readingTimeText(minutes(left, paced), minutes(left, paced)));
}

TEST_F(ReadingTime, ANewBookStartsWithoutAPace)
{
    readTwoMinutesAtTenLines();
    ASSERT_NE(tipText(), kNoPace);
    openNew("другая.txt", zb::sentenceLines(300));
    ASSERT_TRUE(zw::pumpUntil([] { return gChapters.found; }, 5000));
    EXPECT_EQ(tipText(), L"До конца книги: —") << "no chapters: the book's time alone";
}

// While auto-scroll runs, its exact rate gives the time, with no pace at
// all; level 1 moves nothing for a while, so the top line stays put.
TEST_F(ReadingTime, DuringAutoScrollTheTimeComesFromItsRate)
{
    const struct {
        ScrollMode mode;
        double linesPerMinute; // at level 1
    } cases[] = {
        {ScrollMode::Smooth, 60.0 / gViewport.lineHeight}, // a pixel a second
        {ScrollMode::HalfScreen, zb::kVisibleLines / 2 / 3.0}, // half the page every 3 minutes
        {ScrollMode::Wave, 5},                                // a line every 12 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        za::AutoScrollTest::useMode(c.mode, 1);
        za::AutoScrollTest::clickAuto();
        ASSERT_TRUE(gAutoScroll.autoScrollRunning);
        EXPECT_EQ(tipText(), expectedInFirstChapter(c.linesPerMinute));
        za::AutoScrollTest::stopAndSettle();
        EXPECT_EQ(tipText(), kNoPace) << "stopped: the reader's pace again";
    }

    // A faster level re-times the run, and the time follows at once.
    za::AutoScrollTest::useMode(ScrollMode::Wave, 1);
    za::AutoScrollTest::clickAuto();
    scrollFaster();
    zw::pump();
    EXPECT_EQ(tipText(), expectedInFirstChapter(60000.0 / (59 * 200)));
}

TEST_F(ReadingTime, TheContentsTitleGivesTheTimeLeft)
{
    readTwoMinutesAtTenLines();
    const uint32_t top = gViewport.topLine;
    const std::string expected =
        cp1251(contentsTitleText(minutes(secondChapterLine() - top, 10), minutes(gViewport.lineCount - top, 10)));
    bool driven = false;
    zd::Driver driver(expected.c_str(), [&](HWND dialog) {
        driven = true;
        zd::pressEscape(dialog);
    });
    zb::command(IDM_CONTENTS);
    ASSERT_NE(driver.finish(), nullptr);
    EXPECT_TRUE(driven) << driver.caption();
    EXPECT_EQ(driver.caption(), expected);
}

TEST_F(ReadingTime, TheFullScreenStripShowsItWhereTheReadoutIsHidden)
{
    readTwoMinutesAtTenLines();
    zb::command(IDM_FULLSCREEN);
    ASSERT_TRUE(gFullScreen.on);
    // The column has lines of its own; the pace is what was read.
    const std::string paced = zw::percentText() + "    " + cp1251(expectedInFirstChapter(10));
    ASSERT_TRUE(zw::pumpUntil([&] { return zd::cp1251Of(gFullScreen.stripText) == paced; }, 2000))
        << zd::cp1251Of(gFullScreen.stripText) << "\n" << paced;

    za::AutoScrollTest::useMode(ScrollMode::HalfScreen, 1);
    za::AutoScrollTest::clickAuto();
    ASSERT_TRUE(gAutoScroll.autoScrollRunning);
    char rate[16] = {};
    GetDlgItemTextA(gApp.panel, IDC_TB_RATE, rate, sizeof rate);
    const std::string scrolling = zw::percentText() + "    автопрокрутка: половина экрана, " + rate + "    " +
                                  cp1251(expectedInFirstChapter(gViewport.visibleLines / 2 / 3.0));
    EXPECT_TRUE(zw::pumpUntil([&] { return zd::cp1251Of(gFullScreen.stripText) == scrolling; }, 2000))
        << zd::cp1251Of(gFullScreen.stripText) << "\n" << scrolling;
}

// The pointer resting on the readout brings the tip up with the text.
TEST_F(ReadingTime, TheTipShowsWithThePointerOnTheReadout)
{
    HWND readout = GetDlgItem(gApp.panel, IDC_TB_PERCENT);
    RECT rect = {};
    GetWindowRect(readout, &rect);
    POINT away = {rect.left - 200, rect.top + 200};
    SetCursorPos(away.x, away.y);
    zw::pump();
    ASSERT_FALSE(IsWindowVisible(readingTimeTip()));
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    EXPECT_TRUE(zw::pumpUntil([] { return IsWindowVisible(readingTimeTip()) != FALSE; }, 5000));
    wchar_t shown[256] = {};
    GetWindowTextW(readingTimeTip(), shown, 256);
    EXPECT_EQ(std::wstring(shown), kNoPace);
    SetCursorPos(away.x, away.y);
}

} // namespace
