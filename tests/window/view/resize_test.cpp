// Resizing the real main window: where its children go, and which line the
// new layout puts on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/app.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

class ChildLayout : public testing::TestWithParam<SIZE> {};

TEST_P(ChildLayout, PanelOnTopViewBelowScrollBarAtTheRight)
{
    const int w = GetParam().cx;
    const int h = GetParam().cy;
    ASSERT_NO_FATAL_FAILURE(zw::setMainClientSize(w, h));
    EXPECT_EQ(zw::rectIn(gApp.panel, gApp.mainWindow), (RECT{0, 0, w, 32}));
    EXPECT_EQ(zw::rectIn(gApp.view, gApp.mainWindow), (RECT{0, 32, w - 20, h}));
    EXPECT_EQ(zw::rectIn(gApp.scrollBar, gApp.mainWindow), (RECT{w - 20, 32, w, h}));
    // The view's one-pixel border.
    const SIZE view = zw::clientSize(gApp.view);
    EXPECT_EQ(view.cx, w - 22);
    EXPECT_EQ(view.cy, h - 34);
    EXPECT_EQ(gViewport.viewWidth.load(), uint32_t(w - 22));
    EXPECT_EQ(gViewport.visibleLines.load(), uint32_t(h - 34) / gViewport.lineHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChildLayout, testing::Values(SIZE{300, 200}, SIZE{592, 254}, SIZE{900, 500}),
                         [](const testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

// Justified paragraphs, so that every width gives other line starts.
class Resize : public testing::Test {
protected:
    void SetUp() override
    {
        lineHeight_ = int(gViewport.lineHeight);
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 30 * lineHeight_ + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::paragraphs(60, 45)));
    }

    static uint32_t start(uint32_t line) { return lineStart(gLineTable, line); }
    static uint32_t end(uint32_t line)
    {
        return line + 1 < gViewport.lineCount ? start(line + 1) : gDocument.length;
    }

    int lineHeight_ = 0;
};

class ResizeWidth : public Resize, public testing::WithParamInterface<int> {};

TEST_P(ResizeWidth, KeepsTheLineThatHoldsTheReadingPositionOnTop)
{
    // A line inside a paragraph, whose start no other width shares.
    uint32_t line = 40;
    while (gDocument.bytes[start(line) - 1] == '\n')
        ++line;
    zw::dragThumbTo(int(line));
    const uint32_t reading = gViewport.readingOffset;
    ASSERT_EQ(reading, start(line)) << "the paint records the top line's start";
    const uint32_t linesBefore = gViewport.lineCount;

    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(GetParam(), 30 * lineHeight_ + 7));
    ASSERT_NE(gViewport.lineCount.load(), linesBefore) << "the new width must give a new layout";
    const uint32_t top = gViewport.topLine;
    EXPECT_LE(start(top), reading);
    EXPECT_LT(reading, end(top));
    const zw::ScrollState s = zw::scrollState();
    EXPECT_EQ(s.max, int(gViewport.lineCount));
    EXPECT_EQ(s.pos, int(top));
    EXPECT_EQ(gViewport.readingOffset.load(), start(top));
    EXPECT_EQ(gViewport.firstLineY.load(), 5);
}

INSTANTIATE_TEST_SUITE_P(Widths, ResizeWidth, testing::Values(300, 451, 777));

TEST_F(Resize, AtTheEndATallerWiderViewShowsTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(300, 10 * lineHeight_ + 7));
    zw::pressKey(VK_END);
    ASSERT_EQ(zw::percentText(), "100%");
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 30 * lineHeight_ + 7));
    ASSERT_EQ(gViewport.visibleLines.load(), 30u);
    // The line holding the reading position lies past the last full page.
    zw::expectShown(gViewport.lineCount + 1 - 30, "100%");
}

struct Shrink {
    const char* name;
    bool minimise;
};

class ResizeSmall : public Resize, public testing::WithParamInterface<Shrink> {};

TEST_P(ResizeSmall, KeepsAUsableLayoutAndSafeCommands)
{
    zw::dragThumbTo(40);
    const uint32_t normalLines = gViewport.lineCount;
    RECT placement = {};
    GetWindowRect(gApp.mainWindow, &placement);

    if (GetParam().minimise)
        ShowWindow(gApp.mainWindow, SW_MINIMIZE);
    else
        SetWindowPos(gApp.mainWindow, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
    zw::pump();
    if (GetParam().minimise) {
        ASSERT_TRUE(IsIconic(gApp.mainWindow));
    }

    ASSERT_NE(gLineTable.cells, nullptr);
    const uint32_t count = gViewport.lineCount;
    ASSERT_GE(count, 1u);
    // Minimised, the layout stays; a positive width wraps more, never less,
    // than the normal one.
    if (GetParam().minimise)
        EXPECT_EQ(count, normalLines);
    else
        EXPECT_GT(count, normalLines);
    for (uint32_t i = 1; i < count; ++i)
        ASSERT_LT(start(i - 1), start(i)) << "line " << i;
    EXPECT_LE(start(count - 1), gDocument.length);

    const WPARAM keys[] = {VK_NEXT, VK_END, VK_DOWN, VK_NEXT, VK_PRIOR, VK_UP, VK_HOME, VK_SPACE, VK_END, VK_DOWN};
    for (WPARAM key : keys) {
        zw::pressKey(key);
        EXPECT_LE(gViewport.topLine.load(), gViewport.lineCount.load()) << "after key " << key;
    }
    zw::scrollBar(SB_PAGEDOWN);
    zw::scrollBar(SB_LINEDOWN);
    EXPECT_LE(gViewport.topLine.load(), gViewport.lineCount.load());

    if (GetParam().minimise)
        ShowWindow(gApp.mainWindow, SW_RESTORE);
    SetWindowPos(gApp.mainWindow, nullptr, 0, 0, placement.right - placement.left, placement.bottom - placement.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    zw::pump();
    EXPECT_EQ(gViewport.lineCount.load(), normalLines);
    EXPECT_EQ(gViewport.visibleLines.load(), 30u);
}

// A change of height alone keeps the layout: the same table, yet the rows
// that fit, the reading line on top, the clamp and the scroll bar follow.
struct HeightOnly {
    const char* name;
    bool atEnd; // the page at the end of the book, else at line 40
    int fromLines;
    int toLines;
};

class ResizeHeight : public Resize, public testing::WithParamInterface<HeightOnly> {};

TEST_P(ResizeHeight, KeepsTheTableAndPlacesTheReadingLineOnTop)
{
    const HeightOnly& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, c.fromLines * lineHeight_ + 7));
    if (c.atEnd)
        zw::pressKey(VK_END);
    else
        zw::dragThumbTo(40);
    const uint32_t readingLine = gViewport.topLine;
    ASSERT_EQ(gViewport.readingOffset.load(), start(readingLine));
    const uint32_t* cells = gLineTable.cells;
    const uint32_t count = gViewport.lineCount;
    // A smooth scroll's part of a line is dropped as a relayout drops it.
    gViewport.firstLineY = 2;

    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, c.toLines * lineHeight_ + 7));
    EXPECT_EQ(gLineTable.cells, cells) << "the layout is kept";
    EXPECT_EQ(gViewport.lineCount.load(), count);
    EXPECT_EQ(gViewport.visibleLines.load(), uint32_t(c.toLines));
    EXPECT_EQ(gViewport.firstLineY.load(), 5);
    // The reading line on top, unless that leaves the last full page short.
    const uint32_t lastTop = count + 1 - uint32_t(c.toLines);
    const uint32_t top = std::min(readingLine, lastTop);
    // 100% while the blank row after the text is in view.
    const std::string percent = top + uint32_t(c.toLines) > count
                                    ? "100%"
                                    : std::to_string(uint64_t(start(top)) * 100 / gDocument.length) + "%";
    zw::expectShown(top, percent.c_str());
    EXPECT_EQ(gViewport.readingOffset.load(), start(top));
}

INSTANTIATE_TEST_SUITE_P(Heights, ResizeHeight,
                         testing::Values(HeightOnly{"LowerInTheMiddle", false, 30, 12},
                                         HeightOnly{"TallerInTheMiddle", false, 12, 30},
                                         HeightOnly{"LowerAtTheEnd", true, 30, 12},
                                         HeightOnly{"TallerAtTheEndClamps", true, 12, 30}),
                         [](const testing::TestParamInfo<HeightOnly>& info) { return std::string(info.param.name); });

// Minimised, the window keeps its layout and lays out nothing; restored to
// the size it had, it lays out nothing either.
struct Minimise {
    const char* name;
    bool bySizeMessage; // a WM_SIZE of SIZE_MINIMIZED alone, not the real thing
};

class ResizeMinimised : public Resize, public testing::WithParamInterface<Minimise> {};

TEST_P(ResizeMinimised, NeverLaysOutAndARestoreCostsNothing)
{
    zw::dragThumbTo(40);
    const uint32_t* cells = gLineTable.cells;
    const uint32_t count = gViewport.lineCount;
    const uint32_t reading = gViewport.readingOffset;
    const zw::ScrollState before = zw::scrollState();

    if (GetParam().bySizeMessage) {
        SendMessageA(gApp.mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        ShowWindow(gApp.mainWindow, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(gApp.mainWindow));
    }
    zw::pump();
    EXPECT_EQ(gLineTable.cells, cells) << "no layout while minimised";
    EXPECT_EQ(gViewport.lineCount.load(), count);

    if (!GetParam().bySizeMessage)
        ShowWindow(gApp.mainWindow, SW_RESTORE);
    const SIZE main = zw::clientSize(gApp.mainWindow);
    SendMessageA(gApp.mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(main.cx, main.cy));
    zw::pump();
    EXPECT_EQ(gLineTable.cells, cells) << "no layout on a restore to the same width";
    EXPECT_EQ(gViewport.visibleLines.load(), 30u);
    const zw::ScrollState after = zw::scrollState();
    EXPECT_EQ(after.max, before.max);
    EXPECT_EQ(after.page, before.page);
    EXPECT_EQ(after.pos, before.pos);
    EXPECT_EQ(gViewport.readingOffset.load(), reading);
}

INSTANTIATE_TEST_SUITE_P(Ways, ResizeMinimised,
                         testing::Values(Minimise{"ShowWindow", false}, Minimise{"SizeMessage", true}),
                         [](const testing::TestParamInfo<Minimise>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Shrinks, ResizeSmall, testing::Values(Shrink{"Minimised", true}, Shrink{"SmallestWindow", false}),
                         [](const testing::TestParamInfo<Shrink>& info) { return std::string(info.param.name); });

} // namespace
