// Wave auto-scroll through the real window and timer: the page is a ring of
// rows, overwritten one row per period, with a black separator under the
// row just written; the keys step it back, restart it and put it in step.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/find.h"
#include "view/font.h"
#include "view/navigation.h"
#include "view/night_page.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

constexpr uint32_t kRows = 4;

class AutoScrollWave : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, kRows, 7));
    }

    // Row r (1 = top) starts here; the separator under it lies on the next
    // row's first pixel row.
    static int rowTop(uint32_t row) { return 5 + int(row - 1) * lineHeight(); }

    // The page painted in order from `top`, as a stopped wave shows it.
    static zw::Shot pageFrom(uint32_t top)
    {
        gViewport.topLine = top;
        gViewport.firstLineY = 5;
        return za::repaintedView();
    }

    // Pages in order that hold every line up to `last`, in the background
    // colour now set, taken once the run is over; a line's row looks the
    // same in whichever row it is drawn.
    void takeReferences(uint32_t last)
    {
        for (uint32_t top = 0; top <= last; top += kRows)
            references_.emplace(std::make_pair(gFont.backgroundColor, top), pageFrom(top));
    }

    // Row `row` of `shot` holds line `line` on the background `colour`: the
    // row below its first pixel row, which the separator and its erasing
    // may touch.
    testing::AssertionResult rowHolds(const zw::Shot& shot, uint32_t row, uint32_t line,
                                      COLORREF colour = za::kWhite) const
    {
        const uint32_t top = line / kRows * kRows;
        const auto found = references_.find(std::make_pair(colour, top));
        if (found == references_.end())
            return testing::AssertionFailure() << "no reference page for line " << line;
        const testing::AssertionResult same = za::sameBand(shot, rowTop(row) + 1, found->second,
                                                           rowTop(line - top + 1) + 1, lineHeight() - 1);
        if (!same)
            return testing::AssertionFailure() << "row " << row << " does not hold line " << line << ": "
                                               << same.message();
        return same;
    }

    // A black line from x 3 up to W - 3 on pixel row y.
    static bool separatorAt(const zw::Shot& shot, int y)
    {
        return y >= 0 && y < shot.height() && shot.all(3, y, shot.width() - 3, y + 1, za::kBlack);
    }

    // The seam is at y and at no other row boundary of the page.
    static testing::AssertionResult onlySeparatorAt(const zw::Shot& shot, int y)
    {
        if (!separatorAt(shot, y))
            return testing::AssertionFailure() << "no separator at y " << y;
        for (uint32_t row = 1; row <= gViewport.visibleLines + 1; ++row)
            if (rowTop(row) != y && separatorAt(shot, rowTop(row)))
                return testing::AssertionFailure() << "a separator left at y " << rowTop(row);
        return testing::AssertionSuccess();
    }

    static testing::AssertionResult noSeparator(const zw::Shot& shot)
    {
        for (uint32_t row = 1; row <= gViewport.visibleLines + 1; ++row)
            if (separatorAt(shot, rowTop(row)))
                return testing::AssertionFailure() << "a separator at y " << rowTop(row);
        return testing::AssertionSuccess();
    }

    static void expectInStep(uint32_t top, uint32_t row)
    {
        EXPECT_EQ(gViewport.topLine.load(), top);
        EXPECT_EQ(gAutoScroll.waveNextLine.load(), top + gViewport.visibleLines);
        EXPECT_EQ(gAutoScroll.waveRow.load(), row);
    }

    std::map<std::pair<COLORREF, uint32_t>, zw::Shot> references_;
};

TEST_F(AutoScrollWave, TimerOverwritesRowAfterRowThenStopsAtTheEndShowingTheLastPage)
{
    useMode(ScrollMode::Wave, 61);
    const uint32_t count = 11;
    zw::showDocument(za::unevenLines(0, int(count)));
    ASSERT_EQ(gViewport.lineCount.load(), count);
    ASSERT_EQ(gViewport.visibleLines.load(), kRows);
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_WAVELINE, UM_SYNCVIEW, UM_AUTOSCROLLENDED}, true);
    // Not the step that finds the end: its repaint must come when the
    // program asks for it.
    mainSpy.shootWhile = [count] { return gAutoScroll.waveNextLine < count; };
    // The worst order for the end: the repaint the step asks for comes at
    // once, before the tick moves its counters on.
    mainSpy.onRecord = [](const za::MessageSpy::Record& r) {
        if (r.message == UM_WAVELINE && !gAutoScroll.autoScrollRunning)
            UpdateWindow(gApp.view);
    };
    za::MessageSpy barSpy(gApp.scrollBar, {SBM_SETSCROLLINFO, SBM_SETPOS, SBM_SETRANGE});

    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    ASSERT_TRUE(zw::pumpUntil([] { return !gAutoScroll.autoScrollRunning; }, za::kPatience));
    ASSERT_TRUE(za::timerThreadIdle());
    zw::pump();
    const zw::Shot end(gApp.view);
    const uint32_t topAtEnd = gViewport.topLine;
    const std::string percentAtEnd = zw::percentText();
    const int scrollAtEnd = zw::scrollState().pos;
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));
    EXPECT_FALSE(za::displayKeptOn());
    EXPECT_EQ(mainSpy.count(UM_AUTOSCROLLENDED), 1u);
    takeReferences(count - 1);

    // Lines 4 to 10 are written, then the next step finds the end.
    const auto steps = mainSpy.of(UM_WAVELINE);
    ASSERT_EQ(steps.size(), count - kRows + 1);
    for (uint32_t k = 0; k + 1 < steps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const auto& step = steps[k];
        EXPECT_TRUE(step.fromOtherThread);
        EXPECT_EQ(step.topLineBefore, k);
        EXPECT_EQ(step.waveNextLineBefore, kRows + k);
        EXPECT_EQ(step.waveRowBefore, k % kRows + 1);
        EXPECT_EQ(step.readingOffsetAfter, lineStart(gLineTable, kRows + k));
        // Each row holds the last line written into it, or its first line.
        for (uint32_t row = 1; row <= kRows; ++row) {
            uint32_t line = row - 1;
            for (uint32_t j = 0; j <= k; ++j)
                if (j % kRows == row - 1)
                    line = kRows + j;
            EXPECT_TRUE(rowHolds(*step.view, row, line));
        }
        EXPECT_TRUE(onlySeparatorAt(*step.view, rowTop(k % kRows + 2)));
    }
    // The timer thread had the main thread write every row and move the
    // scroll bar.
    EXPECT_GE(mainSpy.countFromOtherThread(UM_SYNCVIEW), count - kRows);
    EXPECT_GE(barSpy.records().size(), count - kRows);
    for (const auto& r : barSpy.records())
        EXPECT_FALSE(r.fromOtherThread) << "scroll bar message " << r.message << " from the timer thread";

    // The end: the last page in order, its top line brought back to it
    // even though the tick moved the top on after that repaint.
    const uint32_t lastPage = count - kRows + 1;
    EXPECT_EQ(topAtEnd, lastPage);
    EXPECT_EQ(percentAtEnd, "100%");
    EXPECT_EQ(scrollAtEnd, int(lastPage));
    EXPECT_TRUE(za::samePixels(end, references_.at({za::kWhite, lastPage})));
    EXPECT_TRUE(noSeparator(end));
}

// At night a black seam would vanish on the dark page: it is drawn in the
// night text colour, and wiped in the night background.
TEST_F(AutoScrollWave, AtNightTheSeparatorIsDrawnInTheTextColour)
{
    useMode(ScrollMode::Wave, 61);
    zw::showDocument(za::unevenLines(0, 12));
    toggleNightPage();
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_WAVELINE}, true);
    mainSpy.shootWhile = [] { return gAutoScroll.waveNextLine < kRows + 3; };
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    const bool stepped = zw::pumpUntil([] { return gAutoScroll.waveNextLine >= kRows + 3; }, za::kPatience);
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(za::timerThreadIdle());
    toggleNightPage();
    zw::pump();
    ASSERT_TRUE(stepped);
    const auto steps = mainSpy.of(UM_WAVELINE);
    ASSERT_GE(steps.size(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const zw::Shot& shot = *steps[k].view;
        const int y = rowTop(k + 2);
        EXPECT_TRUE(shot.all(3, y, shot.width() - 3, y + 1, nightText())) << "the seam in the night text colour";
        EXPECT_FALSE(shot.any(0, 0, shot.width(), shot.height(), za::kBlack)) << "nothing black on the page";
    }
    // The seam of the first step was wiped by the second.
    EXPECT_FALSE(steps[1].view->all(3, rowTop(2), steps[1].view->width() - 3, rowTop(2) + 1, nightText()));
}

TEST_F(AutoScrollWave, LineUpStepsBackPageDownRestartsAndAStopShowsThePageInOrder)
{
    // Level 1 ticks every 12 s: the keys alone move the wave here.
    useMode(ScrollMode::Wave, 1);
    zw::showDocument(za::unevenLines(0, 40));
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_WAVELINE}, true);
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    const zw::Shot startPage(gApp.view);
    expectInStep(0, 1);

    for (uint32_t k = 1; k <= kRows + 1; ++k)
        zw::pressKey(VK_DOWN);
    // Rows 1..4 got lines 4..7, then row 1 line 8.
    expectInStep(kRows + 1, 2);
    ASSERT_EQ(mainSpy.count(UM_WAVELINE), kRows + 1);
    EXPECT_FALSE(mainSpy.records().back().fromOtherThread);

    // Back over the wrap: row 1 gets line 4 again, the seam goes to the
    // foot of the last row.
    zw::pressKey(VK_UP);
    expectInStep(kRows, 1);
    const zw::Shot back1(gApp.view);
    EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, kRows));
    // Row 4 upwards: each step back rewrites the row above the seam.
    zw::pressKey(VK_UP);
    expectInStep(kRows - 1, kRows);
    const zw::Shot back2(gApp.view);
    zw::pressKey(VK_UP);
    zw::pressKey(VK_UP);
    expectInStep(1, 2);
    const zw::Shot back4(gApp.view);
    // At the top the wave starts over on the page in order.
    zw::pressKey(VK_UP);
    expectInStep(0, 1);
    const zw::Shot atTop(gApp.view);
    zw::pressKey(VK_UP);
    expectInStep(0, 1);

    zw::pressKey(VK_DOWN);
    zw::pressKey(VK_DOWN);
    expectInStep(2, 3);
    zw::pressKey(VK_NEXT);
    expectInStep(2 + kRows - 1, 1);
    const zw::Shot pagedDown(gApp.view);
    zw::pressKey(VK_DOWN);
    expectInStep(2 + kRows, 2);
    const zw::Shot afterPage(gApp.view);
    const uint32_t topAtStop = gViewport.topLine;
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    const zw::Shot stopped(gApp.view);

    takeReferences(12);
    EXPECT_TRUE(rowHolds(back1, 1, 4));
    for (uint32_t row = 2; row <= kRows; ++row)
        EXPECT_TRUE(rowHolds(back1, row, row + kRows - 1));
    EXPECT_TRUE(onlySeparatorAt(back1, rowTop(kRows + 1)));
    EXPECT_TRUE(rowHolds(back2, kRows, 3));
    EXPECT_TRUE(onlySeparatorAt(back2, rowTop(kRows)));
    EXPECT_TRUE(rowHolds(back4, 2, 1));
    EXPECT_TRUE(rowHolds(back4, 3, 2));
    EXPECT_TRUE(onlySeparatorAt(back4, rowTop(2)));
    EXPECT_TRUE(za::samePixels(atTop, startPage));
    EXPECT_TRUE(noSeparator(atTop));
    EXPECT_TRUE(za::samePixels(pagedDown, pageFrom(2 + kRows - 1)));
    EXPECT_TRUE(rowHolds(afterPage, 1, 2 + 2 * kRows - 1));
    EXPECT_TRUE(onlySeparatorAt(afterPage, rowTop(2)));
    EXPECT_TRUE(za::samePixels(stopped, pageFrom(topAtStop)));
}

// A smooth run stopped in mid-line, then the wave started: the wave writes
// whole rows from y 5, so the page it starts from must be at rest.
TEST_F(AutoScrollWave, AStartAfterASmoothStopInMidLineIsOnThePageAtRest)
{
    zw::showDocument(za::shortLines(0, 60));
    clickAuto();
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.topLine >= 1 && gViewport.firstLineY <= 0; }, za::kPatience));
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    ASSERT_LT(gViewport.firstLineY.load(), 5);

    useMode(ScrollMode::Wave, 1);
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    const uint32_t top = gViewport.topLine;
    expectInStep(top, 1);
    EXPECT_EQ(gViewport.firstLineY.load(), 5);
    // One step: row 1 gets the line after the page, the rest is the page.
    zw::pressKey(VK_DOWN);
    const zw::Shot stepped(gApp.view);
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    takeReferences(top + 2 * kRows);
    EXPECT_TRUE(rowHolds(stepped, 1, top + kRows));
    for (uint32_t row = 2; row <= kRows; ++row)
        EXPECT_TRUE(rowHolds(stepped, row, top + row - 1));
}

// The separator of an earlier run, in another font, is no longer on the
// page when a new run starts on the page drawn afresh; its first step must
// not erase a line through the text there.
TEST_F(AutoScrollWave, AFreshStartLeavesTheTextWhereAnEarlierRunsSeparatorWas)
{
    useMode(ScrollMode::Wave, 1);
    // The page the new run starts on, and the pixel rows with ink in it.
    const zw::Shot page = pageFrom(0);
    const int defaultHeight = lineHeight();
    auto inked = [&](int y) {
        int ink = 0;
        for (int x = 5; x < page.width() - 5; ++x)
            ink += page.at(x, y) != za::kWhite;
        return ink >= 5;
    };
    // The earlier run, in a larger font: as many steps as put its
    // separator on such a row, below the first row.
    za::changeFontHeight(-22);
    ASSERT_NE(lineHeight(), defaultHeight);
    zw::showDocument(za::shortLines(0, 60));
    int steps = 0;
    for (int n = 1; n <= int(gViewport.visibleLines) && !steps; ++n) {
        const int y = 5 + n * lineHeight();
        if (y > 5 + defaultHeight && y < height_ && inked(y))
            steps = n;
    }
    ASSERT_GT(steps, 0) << "no step puts the separator on ink";
    const int oldSeparator = 5 + steps * lineHeight();
    zw::pressKey(VK_INSERT);
    for (int n = 0; n < steps; ++n)
        zw::pressKey(VK_DOWN);
    ASSERT_TRUE(separatorAt(zw::Shot(gApp.view), oldSeparator));
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    zw::restoreDefaultLook();
    ASSERT_NO_FATAL_FAILURE(sizeView(400, kRows, 7));

    zw::showDocument(za::shortLines(0, 60));
    zw::pressKey(VK_INSERT);
    zw::pressKey(VK_DOWN);
    const zw::Shot stepped(gApp.view);
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    takeReferences(2 * kRows);
    EXPECT_TRUE(rowHolds(stepped, 1, kRows));
    for (uint32_t row = 2; row <= kRows; ++row)
        EXPECT_TRUE(rowHolds(stepped, row, row - 1)) << "the old separator at y " << oldSeparator;
}

// What the reader does while the wave runs, each a jump to a page the wave
// did not write: the wave starts again on it in order.
struct Jump {
    const char* name;
    void (*act)(za::BookFolder& books);
    bool stepAfter; // false where the jump lands on the last page
};

std::string bookBytes()
{
    std::string text;
    char line[32];
    for (int i = 0; i < 60; ++i) {
        std::snprintf(line, sizeof line, "Глава %04d.\r\n", i);
        text += line;
    }
    return text;
}

void home(za::BookFolder&) { zw::pressKey(VK_HOME); }
void end(za::BookFolder&) { zw::pressKey(VK_END); }
void thumb(za::BookFolder&) { zw::dragThumbTo(30); }
void goTo(za::BookFolder&) { goToPercent(50); zw::pump(); }
void findNext(za::BookFolder&)
{
    gFind = {};
    std::strcpy(gFind.text, "строка 0040");
    gFind.haveText = true;
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_ACCEL_FIND_NEXT, 0);
    zw::pump();
    ASSERT_EQ(gFind.matchStart, 40u * 13);
    // A match found stops the run, so that it stays in sight; the wave
    // started again on the match's page starts there in order.
    EXPECT_FALSE(gAutoScroll.autoScrollRunning);
    zw::pressKey(VK_INSERT);
    EXPECT_FALSE(gFind.haveMatch) << "a start drops the match";
    gFind = {};
}
void back(za::BookFolder&)
{
    // Page Down pushes the place and puts the wave in step itself; two
    // steps take it on before Back jumps.
    zw::pressKey(VK_NEXT);
    zw::pressKey(VK_DOWN);
    zw::pressKey(VK_DOWN);
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0);
    zw::pump();
}
void resize(za::BookFolder&) { zw::setViewClientSize(500, 9 * int(gViewport.lineHeight) + 3); }
void font(za::BookFolder&) { za::changeFontHeight(-22); }
void open(za::BookFolder& books) { za::openBookAt(books.write("wave-open.txt", bookBytes())); }
void reencode(za::BookFolder&)
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_ENC_ASCII, 0);
    zw::pump();
}

class WaveJumps : public AutoScrollWave, public testing::WithParamInterface<Jump> {
protected:
    // Room for a few rows in the larger font too.
    void SetUp() override
    {
        AutoScrollWave::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, 6, 7));
    }
    void TearDown() override
    {
        AutoScrollWave::TearDown();
        zb::forgetBooks();
        zw::restoreDefaultLook();
    }
};

TEST_P(WaveJumps, PutTheWaveBackInStep)
{
    za::BookFolder books;
    useMode(ScrollMode::Wave, 1);
    if (std::string(GetParam().name) == "Reencode") {
        za::openBookAt(books.write("wave-reencode.txt", bookBytes()));
        ASSERT_TRUE(gBook.bookLoaded);
    } else {
        zw::showDocument(za::shortLines(0, 60));
    }
    zw::dragThumbTo(10);
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    zw::pressKey(VK_DOWN);
    zw::pressKey(VK_DOWN);
    ASSERT_EQ(gAutoScroll.waveRow.load(), 3u);

    GetParam().act(books);
    ASSERT_TRUE(running());
    const uint32_t top = gViewport.topLine;
    expectInStep(top, 1);
    if (!GetParam().stepAfter)
        return;
    // The next step writes the line after the page into the top row.
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_WAVELINE}, true);
    zw::pressKey(VK_DOWN);
    ASSERT_EQ(mainSpy.count(UM_WAVELINE), 1u);
    EXPECT_EQ(gViewport.topLine.load(), top + 1);
    EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, top + gViewport.visibleLines));
    EXPECT_TRUE(onlySeparatorAt(*mainSpy.records().back().view, rowTop(2)));
}

const Jump kJumps[] = {
    {"Home", home, true},     {"End", end, false},   {"Thumb", thumb, true},       {"GoTo", goTo, true},
    {"Find", findNext, true}, {"Back", back, true},  {"Resize", resize, true},     {"Font", font, true},
    {"Open", open, true},     {"Reencode", reencode, true},
};

INSTANTIATE_TEST_SUITE_P(AutoScroll, WaveJumps, testing::ValuesIn(kJumps),
                         [](const testing::TestParamInfo<Jump>& info) { return std::string(info.param.name); });

// On the book's last page, a Back to a place past the end of this book
// (taken in a longer one), then Line Up before any repaint: Back lands on
// the last page as Go to would, and the wave's step back starts from there.
TEST_F(AutoScrollWave, LineUpAfterABackPastTheEndStepsBackFromTheLastPage)
{
    useMode(ScrollMode::Wave, 1);
    zw::showDocument(za::shortLines(0, 300));
    zw::dragThumbTo(250);
    zw::pressKey(VK_NEXT); // Back goes to 250 from here
    const uint32_t count = 30;
    zw::showDocument(za::unevenLines(0, int(count)), true);
    const uint32_t lastPage = maxTop();
    zw::dragThumbTo(int(lastPage));
    ASSERT_EQ(gViewport.topLine.load(), lastPage);
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());

    // Sent one after the other: no paint comes between them.
    SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0);
    ASSERT_EQ(gViewport.topLine.load(), lastPage) << "Back is clamped to this book";
    SendMessageA(gApp.mainWindow, WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(gViewport.topLine.load(), lastPage - 1);
    EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, lastPage - 1));
    EXPECT_EQ(gAutoScroll.waveNextLine.load(), lastPage - 1 + kRows);
    EXPECT_EQ(gAutoScroll.waveRow.load(), kRows);
    zw::pump();
    const zw::Shot after(gApp.view);
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    EXPECT_TRUE(za::samePixels(after, pageFrom(lastPage - 1)));
}

// The wave at its top speed while the reader acts, each time right after a
// row was written, while the tick has still to move its counters on: at
// every step the rows, read from the seam down and round from the top, are
// consecutive lines of the book.
struct WaveStress {
    const char* name;
    bool keys;    // Page Down and Line Up, by turns
    bool colours; // the background colour changed, by turns with nothing
};

class WaveRace : public AutoScrollWave, public testing::WithParamInterface<WaveStress> {};

TEST_P(WaveRace, StaysInStepAtTopSpeed)
{
    constexpr COLORREF kColours[2] = {za::kWhite, RGB(255, 255, 200)};
    constexpr size_t kSteps = 36;
    useMode(ScrollMode::Wave, 61);
    zw::showDocument(za::unevenLines(0, 1000));
    // Whether a repaint was due when the step came: it then wrote on a page
    // about to be drawn again in order.
    std::vector<bool> repaintDue;
    za::MessageSpy spy(gApp.mainWindow, {UM_WAVELINE}, true);
    spy.shootWhile = [&] {
        repaintDue.push_back(GetUpdateRect(gApp.view, nullptr, FALSE) != FALSE);
        return spy.countFromOtherThread(UM_WAVELINE) < kSteps;
    };
    size_t changes = 0;
    size_t keys = 0;
    spy.onRecord = [&](const za::MessageSpy::Record& r) {
        const size_t step = spy.records().size();
        if (!r.fromOtherThread || step > kSteps || step % 2)
            return;
        if (GetParam().colours)
            setBackgroundColour(kColours[++changes % 2]);
        if (GetParam().keys)
            PostMessageA(gApp.mainWindow, WM_KEYDOWN, keys++ % 2 ? VK_UP : VK_NEXT, 1);
    };
    zw::pressKey(VK_INSERT);
    ASSERT_TRUE(running());
    ASSERT_TRUE(zw::pumpUntil([&] { return spy.countFromOtherThread(UM_WAVELINE) >= kSteps; }, za::kPatience));
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());

    const auto& records = spy.records();
    uint32_t last = 0;
    for (const auto& r : records)
        last = std::max(last, r.waveNextLineBefore);
    for (const COLORREF colour : kColours) {
        setBackgroundColour(colour);
        takeReferences(last);
    }
    setBackgroundColour(za::kWhite);
    size_t checked = 0;
    for (size_t k = 0; k < records.size() && k < kSteps; ++k) {
        const auto& r = records[k];
        if (!r.fromOtherThread || !r.view || repaintDue[k])
            continue;
        SCOPED_TRACE("step " + std::to_string(k) + ": line " + std::to_string(r.waveNextLineBefore) +
                     " into row " + std::to_string(r.waveRowBefore));
        ++checked;
        EXPECT_EQ(r.waveNextLineBefore, r.topLineBefore + kRows) << "counters out of step";
        // Each row in either colour: a repaint in the new one may still be due.
        for (uint32_t row = 1; row <= kRows; ++row) {
            const uint32_t back = (r.waveRowBefore + kRows - row) % kRows;
            if (r.waveNextLineBefore < back)
                continue;
            const uint32_t line = r.waveNextLineBefore - back;
            EXPECT_TRUE(rowHolds(*r.view, row, line, kColours[0]) || rowHolds(*r.view, row, line, kColours[1]))
                << "row " << row << " does not hold line " << line;
        }
    }
    EXPECT_GE(checked, kSteps / 2);
    std::printf("%zu steps checked, %zu colour changes, %zu keys\n", checked, changes, keys);
}

const WaveStress kWaveStresses[] = {
    {"PageDownsAndLineUps", true, false},
    {"ColourChanges", false, true},
};

INSTANTIATE_TEST_SUITE_P(AutoScroll, WaveRace, testing::ValuesIn(kWaveStresses),
                         [](const testing::TestParamInfo<WaveStress>& info) { return std::string(info.param.name); });

} // namespace
