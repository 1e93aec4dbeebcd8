// HalfScreen auto-scroll through the real window and timer: a red frame
// round the lower half of the page, the framed lines shifted to the top
// with the frame, the frame erased; and the end of the book.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

// Nine rows: the frame holds four, rows 4 to 7; row 8 stays outside.
constexpr uint32_t kRows = 9;
constexpr uint32_t kHalf = kRows / 2;

class AutoScrollHalfScreen : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, kRows, 7));
    }

    static int rowTop(uint32_t row) { return 5 + int(row) * lineHeight(); } // row 0 at the top

    // A red line, 2 pixels of pen, across [x0, x1) near pixel row y.
    static bool redAcross(const zw::Shot& shot, int y, int x0, int x1)
    {
        for (int row = y - 1; row <= y + 1; ++row)
            if (row >= 0 && row < shot.height() && shot.all(x0, row, x1, row + 1, za::kRed))
                return true;
        return false;
    }
    static bool redDown(const zw::Shot& shot, int x, int y0, int y1)
    {
        for (int column = x - 1; column <= x + 1; ++column)
            if (column >= 0 && column < shot.width() && shot.all(column, y0, column + 1, y1, za::kRed))
                return true;
        return false;
    }

    // The frame round rows [first, first + kHalf): its four sides at x 3
    // and W - 3, and at the row boundaries above and below.
    static testing::AssertionResult frameRound(const zw::Shot& shot, uint32_t first)
    {
        const int top = rowTop(first);
        const int bottom = rowTop(first + kHalf);
        const int w = shot.width();
        if (!redAcross(shot, top, 5, w - 5))
            return testing::AssertionFailure() << "no red top edge at y " << top;
        if (!redAcross(shot, bottom, 5, w - 5))
            return testing::AssertionFailure() << "no red bottom edge at y " << bottom;
        if (!redDown(shot, 3, top + 2, bottom - 2) || !redDown(shot, w - 3, top + 2, bottom - 2))
            return testing::AssertionFailure() << "no red sides between y " << top << " and " << bottom;
        // Nowhere else: no row boundary outside the frame is red.
        for (uint32_t row = 0; row <= kRows; ++row)
            if (row != first && row != first + kHalf && redAcross(shot, rowTop(row), 5, w - 5))
                return testing::AssertionFailure() << "red at the row boundary y " << rowTop(row);
        return testing::AssertionSuccess();
    }

    static bool anyRed(const zw::Shot& shot) { return shot.any(0, 0, shot.width(), shot.height(), za::kRed); }

    // The text of row `rowA` of a and row `rowB` of b, inside the frame's
    // lines and sides.
    static testing::AssertionResult sameText(const zw::Shot& a, uint32_t rowA, const zw::Shot& b, uint32_t rowB)
    {
        return za::sameBand(a, rowTop(rowA) + 2, b, rowTop(rowB) + 2, lineHeight() - 4, 6, a.width() - 6);
    }
};

TEST_F(AutoScrollHalfScreen, FramesShiftsAtOnceThenStepwiseAndStopsAtTheEnd)
{
    useMode(ScrollMode::HalfScreen, 61);
    gAutoScroll.instantHalfShift = true;
    // Fourteen lines: the first cycle shifts 0 -> 4, the second finds the
    // end after two of its four steps, with the last line on row 7.
    const uint32_t count = 14;
    zw::showDocument(za::shortLines(0, int(count)));
    ASSERT_EQ(gViewport.visibleLines.load(), kRows);
    za::MessageSpy spy(gApp.mainWindow, {UM_FRAMESHOW, UM_HALFSHIFT, UM_FRAMEHIDE, UM_AUTOSCROLLENDED}, true);
    std::shared_ptr<zw::Shot> repaintUnderFrame;
    spy.onRecord = [&](const za::MessageSpy::Record& r) {
        if (r.message == UM_FRAMESHOW && !repaintUnderFrame) {
            // A repaint asked for during the frame's first second waits.
            InvalidateRect(gApp.view, nullptr, FALSE);
            UpdateWindow(gApp.view);
            repaintUnderFrame = std::make_shared<zw::Shot>(gApp.view);
        }
        if (r.message == UM_FRAMEHIDE && r.fromOtherThread)
            gAutoScroll.instantHalfShift = false; // read by the next cycle's shift
    };

    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    EXPECT_TRUE(za::displayKeptOn());
    ASSERT_TRUE(zw::pumpUntil(
        [&] { return !gAutoScroll.autoScrollRunning && spy.countFromOtherThread(UM_FRAMEHIDE) == 2; }, za::kPatience));
    ASSERT_TRUE(za::timerThreadIdle());

    const auto shows = spy.of(UM_FRAMESHOW);
    const auto shifts = spy.of(UM_HALFSHIFT);
    const auto hides = spy.of(UM_FRAMEHIDE);
    ASSERT_EQ(shows.size(), 2u);
    ASSERT_EQ(shifts.size(), 1u + kHalf);
    ASSERT_EQ(hides.size(), 2u);
    for (const auto& r : spy.records()) {
        if (r.message != UM_AUTOSCROLLENDED) {
            EXPECT_TRUE(r.fromOtherThread) << "message " << r.message << " not from the timer thread";
        }
    }

    // First cycle: the frame round rows 4 to 7 over the page from line 0.
    EXPECT_EQ(shows[0].topLineBefore, 0u);
    EXPECT_TRUE(frameRound(*shows[0].view, kHalf));
    ASSERT_TRUE(repaintUnderFrame);
    EXPECT_TRUE(za::samePixels(*repaintUnderFrame, *shows[0].view));
    // One shift of four lines: the framed lines and the frame at the top.
    EXPECT_EQ(shifts[0].wParam, kHalf);
    EXPECT_EQ(shifts[0].topLineAfter, kHalf);
    EXPECT_TRUE(frameRound(*shifts[0].view, 0));
    for (uint32_t row = 0; row < kHalf; ++row)
        EXPECT_TRUE(sameText(*shifts[0].view, row, *shows[0].view, row + kHalf)) << "row " << row;
    EXPECT_FALSE(anyRed(*hides[0].view));

    // Second cycle, step by step, one line each: the frame rises with the
    // text until the end is found before the third step.
    EXPECT_EQ(shows[1].topLineBefore, kHalf);
    EXPECT_TRUE(frameRound(*shows[1].view, kHalf));
    const uint32_t lastPage = count - kRows + 1;
    for (uint32_t k = 0; k < kHalf; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const auto& step = shifts[1 + k];
        EXPECT_EQ(step.wParam, 1u);
        const uint32_t top = std::min(kHalf + k + 1, lastPage);
        EXPECT_EQ(step.topLineAfter, top);
        EXPECT_TRUE(frameRound(*step.view, kHalf - std::min(k + 1, lastPage - kHalf)));
    }
    EXPECT_FALSE(anyRed(*hides[1].view));

    // Stopped there: the last line on the bottom row but one, the bottom
    // row blank, the button and the display as when stopped.
    EXPECT_FALSE(running());
    EXPECT_EQ(gViewport.topLine.load(), lastPage);
    const zw::Shot end(gApp.view);
    EXPECT_TRUE(end.all(0, rowTop(kRows - 1), end.width(), rowTop(kRows), za::kWhite));
    EXPECT_FALSE(end.all(0, rowTop(kRows - 2), end.width(), rowTop(kRows - 1), za::kWhite));
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));
    EXPECT_GE(spy.count(UM_AUTOSCROLLENDED), 1u);
    EXPECT_FALSE(za::displayKeptOn());

}

// The frame's erase at the end of a cycle must not find text where the
// frame was once a repaint has already taken the frame away: Page Down in
// the second after the shift, say. Driven by the messages the cycle sends.
TEST_F(AutoScrollHalfScreen, TheEndOfACycleLeavesAPageRepaintedMeanwhileAlone)
{
    useMode(ScrollMode::HalfScreen, 61);
    zw::showDocument(za::shortLines(0, 60));
    SendMessageA(gApp.mainWindow, UM_FRAMESHOW, 0, 0);
    zw::pump();
    ASSERT_TRUE(frameRound(zw::Shot(gApp.view), kHalf));
    zw::pressKey(VK_NEXT);
    const zw::Shot paged(gApp.view);
    ASSERT_FALSE(anyRed(paged));
    SendMessageA(gApp.mainWindow, UM_FRAMEHIDE, 0, 0);
    zw::pump();
    EXPECT_TRUE(za::samePixels(zw::Shot(gApp.view), paged)) << "the erase drew over the new page";
}

// What may come in a cycle's first second and must end it.
struct CycleEnd {
    const char* name;
    void (*act)(const std::string& otherBook);
    bool runsOn; // auto-scroll still runs, on a new period
};

void PrintTo(const CycleEnd& c, std::ostream* os)
{
    *os << c.name;
}

const CycleEnd kCycleEnds[] = {
    {"OpenAnotherBook", [](const std::string& other) { za::openBookAt(other); }, true},
    {"Reencode",
     [](const std::string&) {
         reencodeBook(TextEncoding::Koi8r);
         zw::pump();
     },
     true},
    {"Stop", [](const std::string&) { AutoScrollTest::clickAuto(); }, false},
    {"ModeChangeToWave",
     [](const std::string&) {
         // As the settings dialog leaves it; the wave at 12 s a row stays still.
         rememberedLevel(ScrollMode::HalfScreen) = uint8_t(gAutoScroll.speedLevel.load());
         gAutoScroll.waveLevel = 1;
         gAutoScroll.scrollMode = ScrollMode::Wave;
         applyModeChange();
         zw::pump();
     },
     true},
    {"ModeChangeToSmooth",
     [](const std::string&) {
         // A pixel a second: the page keeps its top line meanwhile.
         rememberedLevel(ScrollMode::HalfScreen) = uint8_t(gAutoScroll.speedLevel.load());
         gAutoScroll.smoothLevel = 1;
         gAutoScroll.scrollMode = ScrollMode::Smooth;
         applyModeChange();
         zw::pump();
     },
     true},
};

class HalfScreenCycleEnd : public AutoScrollHalfScreen, public testing::WithParamInterface<CycleEnd> {};

// Whatever happens during the frame's first second, nothing of that cycle
// comes after it: no shift, no frame, and the next action (when it still
// runs) a whole period later, from a timer set for the page now shown.
TEST_P(HalfScreenCycleEnd, NothingOfTheCycleComesAfterIt)
{
    const CycleEnd& c = GetParam();
    za::BookFolder folder;
    const std::string first = folder.write("half-a.txt", za::shortLines(0, 60));
    const std::string other = folder.write("half-b.txt", za::shortLines(5000, 60));
    ASSERT_NO_FATAL_FAILURE(za::openBookAt(first));
    useMode(ScrollMode::HalfScreen, 61);
    za::MessageSpy spy(gApp.mainWindow, {UM_FRAMESHOW, UM_HALFSHIFT, UM_FRAMEHIDE});
    uint32_t timerAtShow = 0;
    spy.onRecord = [&](const za::MessageSpy::Record& r) {
        if (r.message == UM_FRAMESHOW)
            timerAtShow = gAutoScroll.timerId;
    };
    clickAuto();
    ASSERT_TRUE(running());
    ASSERT_TRUE(zw::pumpUntil([&] { return spy.countFromOtherThread(UM_FRAMESHOW) == 1; }, za::kPatience));
    ASSERT_EQ(spy.count(UM_HALFSHIFT), 0u) << "the shift came before the test could act";
    const uint32_t timerBefore = gAutoScroll.timerId;
    const size_t mark = spy.records().size();

    c.act(other);
    // The cycle under way has ended.
    ASSERT_TRUE(za::timerThreadIdle());
    zw::pump();
    for (size_t k = mark; k < spy.records().size(); ++k) {
        const auto& r = spy.records()[k];
        EXPECT_FALSE(r.fromOtherThread) << "message " << r.message << " of the ended cycle came";
    }
    EXPECT_EQ(gViewport.topLine.load(), 0u);
    UpdateWindow(gApp.view);
    EXPECT_FALSE(anyRed(zw::Shot(gApp.view))) << "the frame was left on the page";
    EXPECT_FALSE(anyRed(za::repaintedView())) << "a frame after the repaint";
    EXPECT_EQ(running(), c.runsOn);
    if (!c.runsOn || gAutoScroll.scrollMode != ScrollMode::HalfScreen)
        return;

    const uint32_t timerAfter = gAutoScroll.timerId;
    EXPECT_NE(timerAfter, timerBefore) << "the period was not started again";
    EXPECT_EQ(gAutoScroll.actionCountdown.load(), 1u);
    ASSERT_TRUE(zw::pumpUntil([&] { return spy.countFromOtherThread(UM_FRAMESHOW) == 2; }, za::kPatience));
    EXPECT_EQ(timerAtShow, timerAfter) << "the first action came from another timer";
    EXPECT_EQ(spy.records().back().topLineBefore, 0u);
    for (size_t k = mark; k + 1 < spy.records().size(); ++k)
        EXPECT_FALSE(spy.records()[k].fromOtherThread) << "message " << spy.records()[k].message;
}

INSTANTIATE_TEST_SUITE_P(AutoScroll, HalfScreenCycleEnd, testing::ValuesIn(kCycleEnds),
                         [](const testing::TestParamInfo<CycleEnd>& info) { return std::string(info.param.name); });

} // namespace
