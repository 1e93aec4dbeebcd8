// Smooth auto-scroll through the real window and the real multimedia timer:
// the page creeps up one pixel per tick, and what the ticks leave on the
// screen is what an ordinary repaint of the same state draws.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "res/resource.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

constexpr uint32_t kRows = 8;

std::string rateText()
{
    char text[16] = {};
    GetDlgItemTextA(gApp.panel, IDC_TB_RATE, text, sizeof text);
    return text;
}

// Short lines whose descenders reach the bottom pixel row of their cell,
// empty lines right after them, and a paragraph that wraps and is
// justified: an empty line that did not wipe the bottom row would drag
// the row above it down the page.
std::string smoothBook(int tailLines)
{
    return za::shortLines(0, 9) + "\r\n" + za::shortLines(9, 1) + "\r\n" + zw::paragraphs(1, 40) + "\r\n" +
           za::shortLines(10, 3) + "\r\n\r\n" + za::shortLines(13, tailLines);
}

class AutoScrollSmooth : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, kRows, 7));
    }

    // Rows above which a repaint may differ from the scrolled page: for
    // five ticks after a line has gone (firstLineY 5 to 1) the foot of
    // that line is still in the top margin, which a repaint fills.
    static int marginRows(int firstLineY) { return firstLineY > 0 ? kTopMargin : 0; }

    // Pixels the page has moved between two states of the viewport.
    int moved(uint32_t fromTop, int fromY, uint32_t toTop, int toY) const
    {
        return (int(toTop) - int(fromTop)) * lineHeight() + (fromY - toY);
    }

    // The state a stop left: in the sliding range, the reading position
    // and the scroll bar at the top line.
    void expectRestingState()
    {
        const int y = gViewport.firstLineY;
        EXPECT_LE(y, 5);
        EXPECT_GE(y, 6 - lineHeight());
        const uint32_t top = gViewport.topLine;
        ASSERT_LT(top, gViewport.lineCount.load());
        EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, top));
        EXPECT_EQ(zw::scrollState().pos, int(top));
    }
};

struct Route {
    const char* name;
    void (*start)();
    void (*stop)();
};

void autoButton() { AutoScrollTest::clickAuto(); }
void leftClickInView()
{
    PostMessageA(gApp.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 100));
    PostMessageA(gApp.view, WM_LBUTTONUP, 0, MAKELPARAM(40, 100));
    zw::pump();
}
void rightClickInView()
{
    PostMessageA(gApp.view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 10));
    PostMessageA(gApp.view, WM_RBUTTONUP, 0, MAKELPARAM(40, 10));
    zw::pump();
}

class SmoothRoutes : public AutoScrollSmooth, public testing::WithParamInterface<Route> {};

TEST_P(SmoothRoutes, StartScrollPixelByPixelAndStopWhereARepaintDrawsTheSame)
{
    zw::showDocument(smoothBook(40));
    const zw::Shot before = za::repaintedView();
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_SYNCVIEW});
    za::MessageSpy barSpy(gApp.scrollBar, {SBM_SETSCROLLINFO, SBM_SETPOS, SBM_SETRANGE});
    za::MessageSpy percentSpy(GetDlgItem(gApp.panel, IDC_TB_PERCENT), {WM_SETTEXT});

    GetParam().start();
    ASSERT_TRUE(running());
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_RUNNING));
    EXPECT_TRUE(za::displayKeptOn());
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
    // Three lines and more: the bottom row has come from the empty line,
    // the justified paragraph and the short lines by then. Then a few
    // pixels into the line, for the margin (below).
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.topLine >= 3 && gViewport.firstLineY <= 0; }, za::kPatience));
    GetParam().stop();
    EXPECT_FALSE(running());
    ASSERT_TRUE(za::timerThreadIdle());

    EXPECT_EQ(rateText(), "0");
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));
    EXPECT_FALSE(za::displayKeptOn());
    ASSERT_NO_FATAL_FAILURE(expectRestingState());

    const uint32_t top = gViewport.topLine;
    const int y = gViewport.firstLineY;
    const zw::Shot left(gApp.view);
    // Every tick moved the pixels by one row and the bookkeeping by one
    // pixel: a line took exactly lineHeight ticks.
    EXPECT_TRUE(za::movedUp(before, left, moved(0, 5, top, y)));
    EXPECT_TRUE(za::samePixels(left, za::repaintedView(), marginRows(y)));

    // The timer thread had the main thread update the scroll bar and the
    // percent readout, once per line that went.
    EXPECT_EQ(mainSpy.countFromOtherThread(UM_SYNCVIEW), size_t(top));
    EXPECT_GE(barSpy.records().size(), size_t(top));
    for (const auto& r : barSpy.records())
        EXPECT_FALSE(r.fromOtherThread) << "scroll bar message " << r.message << " from the timer thread";
    EXPECT_GE(percentSpy.count(WM_SETTEXT), size_t(top));
    EXPECT_EQ(percentSpy.countFromOtherThread(WM_SETTEXT), 0u);
}

const Route kRoutes[] = {
    {"AutoButton", autoButton, autoButton},
    {"InsertKey", za::insertKey, za::insertKey},
    {"Numpad0ThenLeftClick", za::numpadZero, leftClickInView},
    {"MenuThenRightClick", za::menuCommand, rightClickInView},
    {"ViewMenuThenMenu", za::viewMenuCommand, za::menuCommand},
};

INSTANTIATE_TEST_SUITE_P(AutoScroll, SmoothRoutes, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

TEST_F(AutoScrollSmooth, StartAfterAStopGoesOnFromTheSamePixel)
{
    zw::showDocument(smoothBook(40));
    // A stop in mid-line: the top line partly slid off.
    uint32_t top = 0;
    int y = 5;
    for (int attempt = 0; attempt < 5 && y == 5; ++attempt) {
        clickAuto();
        ASSERT_TRUE(zw::pumpUntil([] { return gViewport.firstLineY < 0; }, za::kPatience));
        ASSERT_NO_FATAL_FAILURE(stopAndSettle());
        top = gViewport.topLine;
        y = gViewport.firstLineY;
    }
    ASSERT_NE(y, 5);
    const zw::Shot stopped(gApp.view);

    clickAuto();
    // Past the next line boundary, so a restart from y 5 would show.
    ASSERT_TRUE(zw::pumpUntil([top] { return gViewport.topLine >= top + 2; }, za::kPatience));
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    ASSERT_NO_FATAL_FAILURE(expectRestingState());
    const zw::Shot again(gApp.view);
    EXPECT_TRUE(za::movedUp(stopped, again, moved(top, y, gViewport.topLine, gViewport.firstLineY)));
    EXPECT_TRUE(za::samePixels(again, za::repaintedView(), marginRows(gViewport.firstLineY)));
}

TEST_F(AutoScrollSmooth, RunsToTheEndOfTheBookAndStopsWithTheLastLineOnScreen)
{
    // About twenty lines to go: well over two seconds at 10 ms a pixel, so
    // the rate readout has shown a count before the end.
    zw::showDocument(smoothBook(8));
    const uint32_t count = gViewport.lineCount;
    ASSERT_GE(count, kRows + 18);
    za::MessageSpy rateSpy(GetDlgItem(gApp.panel, IDC_TB_RATE), {WM_SETTEXT});
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_AUTOSCROLLENDED});

    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    ASSERT_TRUE(zw::pumpUntil([] { return !gAutoScroll.autoScrollRunning; }, 60000));
    ASSERT_TRUE(za::timerThreadIdle());

    const int lh = lineHeight();
    const int y = gViewport.firstLineY;
    const uint32_t top = gViewport.topLine;
    const int belowText = y + int(count - top) * lh;
    EXPECT_LE(belowText, height_) << "the last line is cut off";
    EXPECT_GT(belowText, height_ - lh) << "stopped with room for another line";
    EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, top));

    // The stop came from the timer thread: the readout went to a count and
    // back to 0 there, the button shows its stopped picture, and the main
    // thread was told so it lets the display sleep again.
    const auto texts = rateSpy.of(WM_SETTEXT);
    ASSERT_FALSE(texts.empty());
    bool counted = false;
    for (const auto& r : texts)
        counted = counted || std::atoi(r.text.c_str()) > 0;
    EXPECT_TRUE(counted) << "the readout never showed a rate";
    EXPECT_EQ(texts.back().text, "0");
    EXPECT_TRUE(texts.back().fromOtherThread);
    EXPECT_EQ(rateText(), "0");
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));
    EXPECT_EQ(mainSpy.count(UM_AUTOSCROLLENDED), 1u);
    EXPECT_FALSE(za::displayKeptOn());

    // The text as scrolled is the text a repaint draws.
    const zw::Shot left(gApp.view);
    EXPECT_TRUE(za::samePixels(left, za::repaintedView(), marginRows(y), belowText));
}

// A stop in Smooth asks for the half-screen frame to be erased "where it
// was last drawn". Long after the frame went, that place is text.
TEST_F(AutoScrollSmooth, StopLeavesTheTextWhereAHalfScreenFrameOnceWas)
{
    zw::showDocument(za::shortLines(0, 60));
    // The frame of a half-screen cycle, shown and erased by the messages
    // the cycle sends, then a page drawn afresh.
    SendMessageA(gApp.mainWindow, UM_FRAMESHOW, 0, 0);
    zw::pump();
    ASSERT_TRUE(zw::Shot(gApp.view).any(0, 0, width_, height_, za::kRed));
    SendMessageA(gApp.mainWindow, UM_FRAMEHIDE, 0, 0);
    zw::pump();
    za::repaintedView();

    clickAuto();
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.topLine >= 1 && gViewport.firstLineY <= 0; }, za::kPatience));
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    const zw::Shot left(gApp.view);
    EXPECT_TRUE(za::samePixels(left, za::repaintedView(), kTopMargin))
        << "the stop drew the background over the text along the old frame";
}

TEST_F(AutoScrollSmooth, ABookThatFitsTheViewStopsOnTheFirstTickWithoutMoving)
{
    zw::showDocument(za::shortLines(0, 3));
    const zw::Shot before = za::repaintedView();
    clickAuto();
    ASSERT_TRUE(zw::pumpUntil([] { return !gAutoScroll.autoScrollRunning; }, za::kPatience));
    ASSERT_TRUE(za::timerThreadIdle());
    EXPECT_EQ(gViewport.topLine.load(), 0u);
    EXPECT_EQ(gViewport.firstLineY.load(), 5);
    EXPECT_EQ(rateText(), "0");
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));
    EXPECT_TRUE(za::samePixels(zw::Shot(gApp.view), before));
}

// A short book run to its end in views that leave 7, 6 and 2 pixels under
// the last full row: the run stops one pixel short of the next line, in
// mid-line or (6 pixels) with the page at rest, and the readout then says
// the end has been reached, as End's does.
class SmoothEnd : public AutoScrollSmooth, public testing::WithParamInterface<int> {};

TEST_P(SmoothEnd, TheReadoutShowsTheEndWhereTheRunStops)
{
    ASSERT_NO_FATAL_FAILURE(sizeView(400, kRows, GetParam()));
    zw::showDocument(za::shortLines(0, 11));
    const uint32_t count = gViewport.lineCount;
    ASSERT_EQ(count, 11u);
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    ASSERT_TRUE(zw::pumpUntil([] { return !gAutoScroll.autoScrollRunning; }, za::kPatience));
    ASSERT_TRUE(za::timerThreadIdle());
    zw::pump();

    const uint32_t top = gViewport.topLine;
    const int y = gViewport.firstLineY;
    const int belowText = y + int(count - top) * lineHeight();
    ASSERT_EQ(belowText, height_ - 1) << "the run stops with the row under the text at the bottom";
    ASSERT_LE(uint64_t(top) + gViewport.visibleLines, count) << "a page whose top line alone would read 100%";
    EXPECT_EQ(zw::percentText(), "100%");
    EXPECT_EQ(zw::scrollState().pos, int(top));

    // The page one line up reads by its top line again; End reads 100%.
    zw::pressKey(VK_UP);
    const uint32_t up = top - 1;
    zw::expectShown(up, (std::to_string(up * 100 / count) + "%").c_str());
    zw::pressKey(VK_END);
    zw::expectShown(count + 1 - gViewport.visibleLines, "100%");
}

INSTANTIATE_TEST_SUITE_P(AutoScroll, SmoothEnd, testing::Values(7, 6, 2),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "PixelsSpare"; });

} // namespace
