#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/speed_levels.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

// A document of `lines` paragraphs of ten bytes each ("abcdefgh" CR LF), so
// line i starts at offset 10 * i, laid out as the program would.
class Navigation : public testing::Test {
protected:
    void load(uint32_t lines, uint32_t visible)
    {
        text_.clear();
        for (uint32_t i = 0; i < lines; ++i)
            text_ += "abcdefgh\r\n";
        release();
        gDocument = {reinterpret_cast<uint8_t*>(text_.data()), uint32_t(text_.size()), uint32_t(text_.size())};
        CharWidthTable widths;
        for (uint32_t& w : widths.width)
            w = 5;
        gLineTable = layoutLines(gDocument.bytes, gDocument.length, widths, 1000);
        ASSERT_EQ(lineCount(gLineTable), lines == 0 ? 1u : lines);
        gViewport.lineCount = lineCount(gLineTable);
        gViewport.visibleLines = visible;
        gViewport.topLine = 0;
        gViewport.firstLineY = 5;
        gViewport.readingOffset = 0;
        gBackStack = {};
    }

    void release()
    {
        if (gLineTable.cells)
            releaseLineTable(gLineTable);
        gDocument = {};
    }

    void TearDown() override { release(); }

    static std::vector<uint32_t> backStack()
    {
        return std::vector<uint32_t>(gBackStack.entries, gBackStack.entries + gBackStack.depth);
    }

    std::string text_;
};

TEST_F(Navigation, PagesMoveByOneLessThanTheVisibleLinesAndStopAtTheBlankRow)
{
    load(100, 30);
    EXPECT_TRUE(pageDown());
    EXPECT_EQ(gViewport.topLine, 29u);
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(pageDown());
    EXPECT_TRUE(pageDown());
    EXPECT_EQ(gViewport.topLine, 71u); // maxTop: the last line on the second-to-last row
    EXPECT_EQ(maxTop(), 71u);
    EXPECT_EQ(percentShown(), 100u);
    EXPECT_FALSE(pageDown());
    EXPECT_FALSE(lineDown());
    EXPECT_EQ(gViewport.topLine, 71u);

    EXPECT_TRUE(pageUp());
    EXPECT_EQ(gViewport.topLine, 42u);
    EXPECT_TRUE(lineUp());
    EXPECT_EQ(gViewport.topLine, 41u);
    EXPECT_EQ(percentShown(), 41u); // offset 410 of 1000
    gViewport.topLine = 10;
    EXPECT_TRUE(pageUp());
    EXPECT_EQ(gViewport.topLine, 0u);
    EXPECT_FALSE(pageUp());
    EXPECT_FALSE(lineUp());
}

TEST_F(Navigation, EveryMoveResetsThePixelOffsetFirst)
{
    load(100, 30);
    using Move = bool (*)();
    const Move moves[] = {lineDown, lineUp, pageDown, pageUp, goHome, goEnd};
    for (Move move : moves) {
        gViewport.firstLineY = -7;
        move();
        EXPECT_EQ(gViewport.firstLineY, 5);
    }
    // Also when the move itself is refused at the top.
    gViewport.topLine = 0;
    gViewport.firstLineY = -3;
    EXPECT_FALSE(lineUp());
    EXPECT_EQ(gViewport.firstLineY, 5);
}

TEST_F(Navigation, TextThatFitsDoesNotMove)
{
    load(10, 30);
    EXPECT_FALSE(lineDown());
    EXPECT_FALSE(pageDown());
    EXPECT_FALSE(goEnd());
    EXPECT_EQ(gViewport.topLine, 0u);
    EXPECT_EQ(percentShown(), 100u);
    EXPECT_TRUE(backStack().empty());
}

TEST_F(Navigation, AsManyLinesAsRowsEndDoesNothingButLineDownMovesOnce)
{
    load(30, 30);
    EXPECT_EQ(maxTop(), 1u);
    EXPECT_FALSE(goEnd());
    EXPECT_EQ(percentShown(), 0u);
    EXPECT_TRUE(lineDown());
    EXPECT_EQ(gViewport.topLine, 1u);
    EXPECT_EQ(percentShown(), 100u);
    EXPECT_FALSE(lineDown());
}

TEST_F(Navigation, OneVisibleLinePagesByZeroButStillPushes)
{
    load(5, 1);
    gViewport.topLine = 2;
    EXPECT_TRUE(pageDown());
    EXPECT_EQ(gViewport.topLine, 2u);
    EXPECT_TRUE(pageUp());
    EXPECT_EQ(gViewport.topLine, 2u);
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{2, 2}));
    // Down to the blank row after the text.
    while (lineDown()) {
    }
    EXPECT_EQ(gViewport.topLine, 5u);
    EXPECT_EQ(percentShown(), 100u);
}

TEST_F(Navigation, ViewLowerThanOneLineNeverWraps)
{
    load(5, 0);
    EXPECT_EQ(maxTop(), 5u);
    EXPECT_TRUE(pageDown());
    EXPECT_EQ(gViewport.topLine, 0u);
    EXPECT_TRUE(goEnd());
    EXPECT_EQ(gViewport.topLine, 5u);
    EXPECT_FALSE(lineDown());
    EXPECT_EQ(percentShown(), 100u);
    EXPECT_TRUE(pageUp());
    EXPECT_EQ(gViewport.topLine, 5u);
    clampTopLine();
    EXPECT_LE(gViewport.topLine, gViewport.lineCount);
}

TEST_F(Navigation, BackReturnsThroughTheFiveNewestPlaces)
{
    load(300, 30);
    for (int k = 0; k < 7; ++k)
        ASSERT_TRUE(pageDown());
    EXPECT_EQ(gViewport.topLine, 203u);
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{58, 87, 116, 145, 174}));
    const uint32_t expected[] = {174, 145, 116, 87, 58};
    for (uint32_t line : expected) {
        ASSERT_TRUE(takeBackStack());
        EXPECT_EQ(gViewport.topLine, line);
    }
    EXPECT_FALSE(takeBackStack());
    EXPECT_EQ(gViewport.topLine, 58u);
}

TEST_F(Navigation, HomeAndEndPushAlsoWhenAlreadyThere)
{
    load(100, 30);
    EXPECT_TRUE(goHome());
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(goEnd());
    EXPECT_EQ(gViewport.topLine, 71u);
    EXPECT_TRUE(goEnd());
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{0, 0, 71}));
}

TEST_F(Navigation, BackIsNotClampedUntilThePaintClamps)
{
    load(100, 30);
    pushBackStack(95);
    ASSERT_TRUE(takeBackStack());
    EXPECT_EQ(gViewport.topLine, 95u);
    EXPECT_EQ(percentShown(), 100u);
    clampTopLine();
    EXPECT_EQ(gViewport.topLine, 71u);
}

TEST_F(Navigation, GoToPercentTakesTheFirstLineAtOrAfterTheTarget)
{
    struct Case {
        uint32_t lines;
        uint32_t percent;
        uint32_t top;
    };
    // 100 lines of 10 bytes: 1000 bytes, target 10 * percent.
    const Case cases[] = {
        {100, 50, 50},   // offset 500 starts line 50
        {100, 0, 0},
        {100, 55, 55},
        {100, 9999, 71}, // past the end: lineCount, clamped
        {100, 100, 71},
        {5, 50, 0},      // 50 bytes: under 100, every value goes to line 0
        {9, 9999, 0},    // 90 bytes
    };
    for (const Case& row : cases) {
        load(row.lines, 30);
        moveToPercent(row.percent);
        EXPECT_EQ(gViewport.topLine, row.top) << row.lines << " lines, " << row.percent;
        EXPECT_EQ(backStack(), (std::vector<uint32_t>{0}));
    }
    // A target inside a line lands on the next line: a length of 1500 (only
    // the arithmetic reads it) puts 33 % at offset 495, inside line 49.
    load(100, 30);
    gDocument.length = 1500;
    moveToPercent(33);
    EXPECT_EQ(gViewport.topLine, 50u);
}

TEST_F(Navigation, SeekPutsTheLineHoldingTheReadingPositionOnTop)
{
    struct Case {
        uint32_t offset;
        uint32_t visible;
        uint32_t top;
    };
    const Case cases[] = {
        {0, 30, 0},
        {250, 30, 25},   // a line start
        {257, 30, 25},   // inside line 25
        {995, 30, 71},   // inside the last line: the last line, clamped
        {995, 1, 99},
        {640, 30, 64},
        {999999, 10, 91},
    };
    for (const Case& row : cases) {
        load(100, 0);
        gViewport.topLine = 3; // left over from another layout
        gViewport.lineHeight = 10;
        gViewport.readingOffset = row.offset;
        seekTopLineFor(row.visible * 10 + 7);
        EXPECT_EQ(gViewport.visibleLines, row.visible);
        EXPECT_EQ(gViewport.topLine, row.top) << "offset " << row.offset;
    }
}

TEST(SpeedLevels, RangesAndClamping)
{
    EXPECT_EQ(topLevel(ScrollMode::Smooth), 20u);
    EXPECT_EQ(topLevel(ScrollMode::HalfScreen), 61u);
    EXPECT_EQ(topLevel(ScrollMode::Wave), 61u);
    EXPECT_EQ(clampLevel(ScrollMode::Smooth, 0), 1u);
    EXPECT_EQ(clampLevel(ScrollMode::Smooth, 61), 20u);
    EXPECT_EQ(clampLevel(ScrollMode::Wave, 61), 61u);
    EXPECT_EQ(clampLevel(ScrollMode::HalfScreen, 200), 61u);
    EXPECT_EQ(&rememberedLevel(ScrollMode::Wave), &gAutoScroll.waveLevel);
    EXPECT_EQ(rememberedLevel(ScrollMode::Smooth), 20);
    EXPECT_EQ(rememberedLevel(ScrollMode::HalfScreen), 61);
}

} // namespace
