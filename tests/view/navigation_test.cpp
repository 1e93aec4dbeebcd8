/*
 * Drives the viewport's movement functions over small texts whose line offsets are known in
 * advance, then checks the top line, the pixel offset, the back stack and the returned flag. The
 * document, line table, viewport and back stack are globals, so the fixture rebuilds them through
 * load or loadText and frees the text's layout after each test. Loading also zeroes the top line
 * and the reading offset and empties the stack, so a test sets its special starting values after
 * loading. The closing test needs no document and checks the autoscroll level limits.
 */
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
    // At 5 pixels a byte, a width of 1000 has room for 200 bytes, so no paragraph wraps and line
    // numbers equal paragraph numbers. An empty text still counts as one line. A failed assertion
    // here ends load but not the test that called it.
    void load(uint32_t lines, uint32_t visible)
    {
        std::string text;
        for (uint32_t i = 0; i < lines; ++i)
            text += "abcdefgh\r\n";
        loadText(text, 1000, visible);
        ASSERT_EQ(lineCount(gLineTable), lines == 0 ? 1u : lines);
    }

    // `text` laid out `width` pixels wide, every byte 5 wide.
    void loadText(const std::string& text, uint32_t width, uint32_t visible)
    {
        // The old layout goes before text_ is overwritten, because gDocument holds a raw pointer
        // into that string.
        release();
        // The member copy keeps the bytes alive for the whole test, even when the caller passes a
        // temporary string.
        text_ = text;
        gDocument = {reinterpret_cast<uint8_t*>(text_.data()), uint32_t(text_.size()), uint32_t(text_.size())};
        layOut(width);
        gViewport.visibleLines = visible;
        gViewport.topLine = 0;
        gViewport.firstLineY = 5;
        gViewport.readingOffset = 0;
        gBackStack = {};
    }

    // A new layout of the same text, as a font change or a resize makes.
    static void layOut(uint32_t width)
    {
        // After loadText this check runs a second time, straight after release(), so it relies on
        // releaseLineTable leaving cells null.
        if (gLineTable.cells)
            releaseLineTable(gLineTable);
        CharWidthTable widths;
        for (uint32_t& w : widths.width)
            w = 5;
        gLineTable = layoutLines(gDocument.bytes, gDocument.length, widths, width);
        // The viewport keeps its own line count, which has to follow each new table or the
        // clamping would use the old layout.
        gViewport.lineCount = lineCount(gLineTable);
    }

    void release()
    {
        if (gLineTable.cells)
            releaseLineTable(gLineTable);
        gDocument = {};
    }

    void TearDown() override { release(); }

    // Copies the used part of the stack, oldest entry first, so that a test can compare it with a
    // plain list of text offsets.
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
    // Ten lines from the start is less than a page of 29, so the unsigned subtraction has to stop
    // at 0 instead of wrapping.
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
    // The moves run one after another on the same view, and their results are ignored because some
    // may be refused. The pixel offset must return to 5 either way.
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
    // The text has as many lines as there are rows, so End treats it as fitting, although maxTop
    // still leaves one step for lineDown.
    EXPECT_FALSE(goEnd());
    // The percentage reads 100 once the top line reaches maxTop, so here it is still 0 at the top
    // although maxTop is just one line away.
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
    // A page is visible lines less one, here 0. The returned true therefore doesn't mean that the
    // top line changed.
    EXPECT_TRUE(pageDown());
    EXPECT_EQ(gViewport.topLine, 2u);
    EXPECT_TRUE(pageUp());
    EXPECT_EQ(gViewport.topLine, 2u);
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{20, 20})); // the offsets of line 2
    // Down to the blank row after the text.
    while (lineDown()) {
    }
    EXPECT_EQ(gViewport.topLine, 5u);
    EXPECT_EQ(percentShown(), 100u);
}

TEST_F(Navigation, ViewLowerThanOneLineNeverWraps)
{
    // With no visible lines, "visible less one" would wrap to a huge unsigned step. The page moves
    // must act as a step of 0, and maxTop must stay at the line count of 5 instead of 6.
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
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{580, 870, 1160, 1450, 1740})); // lines 58 to 174
    const uint32_t expected[] = {174, 145, 116, 87, 58};
    for (uint32_t line : expected) {
        ASSERT_TRUE(takeBackStack());
        EXPECT_EQ(gViewport.topLine, line);
    }
    // An empty stack refuses and leaves the top line where the last return put it.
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
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{0, 0, 710}));
}

TEST_F(Navigation, BackIsClampedAsGoToIsAndStartsAtTheLineTop)
{
    load(100, 30);
    gViewport.topLine = 95;
    pushBackStack();
    gViewport.topLine = 0;
    gViewport.firstLineY = -7;
    ASSERT_TRUE(takeBackStack());
    EXPECT_EQ(gViewport.topLine, 71u);
    EXPECT_EQ(gViewport.firstLineY, 5);
    EXPECT_TRUE(backStack().empty());
    // The place below the last line is the end of the text.
    load(10, 1);
    gViewport.topLine = 10;
    pushBackStack();
    EXPECT_EQ(backStack(), (std::vector<uint32_t>{100}));
    gViewport.topLine = 0;
    ASSERT_TRUE(takeBackStack());
    EXPECT_EQ(gViewport.topLine, 10u);
}

// Paragraphs of 30 words of five letters: 180 bytes each with CR LF, so a
// new width breaks them into other lines.
std::string wordParagraphs(int count)
{
    std::string text;
    for (int p = 0; p < count; ++p) {
        for (int w = 0; w < 30; ++w)
            text += std::string(5, char('a' + (p + w) % 26)) + (w == 29 ? "\r\n" : " ");
    }
    return text;
}

TEST_F(Navigation, BackAfterANewLayoutLandsOnTheSameText)
{
    struct Case {
        uint32_t fromWidth;
        uint32_t toWidth;
    };
    const Case cases[] = {{300, 170}, {170, 300}, {300, 905}, {905, 61}};
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.fromWidth << " to " << row.toWidth);
        loadText(wordParagraphs(60), row.fromWidth, 12);
        std::vector<uint32_t> places;
        const uint32_t count = gViewport.lineCount;
        // Three places fit within the stack's five, so none is dropped. They also lie far enough
        // from the end that clamping doesn't disturb the comparison.
        for (uint32_t line : {count / 5, count / 2, count * 4 / 5}) {
            gViewport.topLine = line;
            places.push_back(lineStart(gLineTable, line));
            pushBackStack();
        }
        EXPECT_EQ(backStack(), places) << "text offsets, not line numbers";
        const uint32_t before = gViewport.lineCount;
        layOut(row.toWidth);
        // If both widths gave the same number of lines, the test could pass with stored line
        // numbers and prove nothing.
        ASSERT_NE(gViewport.lineCount.load(), before);
        // The stack returns the newest place first, hence the reverse walk.
        for (auto place = places.rbegin(); place != places.rend(); ++place) {
            ASSERT_TRUE(takeBackStack());
            const uint32_t top = gViewport.topLine;
            // Guards the lineStart call for the following line, which needs a real line below the
            // top one.
            ASSERT_LT(top + 1, gViewport.lineCount.load());
            EXPECT_LE(lineStart(gLineTable, top), *place);
            EXPECT_LT(*place, lineStart(gLineTable, top + 1)) << "the top line holds offset " << *place;
        }
    }
}

TEST_F(Navigation, TheJumpPushesAsEachRoadDoes)
{
    struct Case {
        const char* road;
        uint32_t offset;
        BackPush push;
        uint32_t top;
        std::vector<uint32_t> stack;
        bool moved;
    };
    // From line 20 of 100, 30 rows: lines 20 to 49 are on the page.
    const Case cases[] = {
        {"go-to", 505, BackPush::Always, 50, {200}, true},
        {"go-to to the page shown", 200, BackPush::Always, 20, {200}, false},
        {"go-to past the end", 1000, BackPush::Always, 71, {200}, true},
        {"a match below the page", 555, BackPush::WhenPageMoves, 55, {200}, true},
        {"a match on the page", 497, BackPush::WhenPageMoves, 20, {}, false},
        {"a match above the page", 19, BackPush::WhenPageMoves, 1, {200}, true},
        {"back", 730, BackPush::Never, 71, {}, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.road);
        load(100, 30);
        gViewport.topLine = 20;
        gViewport.firstLineY = -4;
        EXPECT_EQ(jumpToOffset(row.offset, row.push), row.moved);
        EXPECT_EQ(gViewport.topLine, row.top);
        EXPECT_EQ(gViewport.firstLineY, 5) << "the page starts at its line's top";
        EXPECT_EQ(backStack(), row.stack);
    }
}

TEST_F(Navigation, SettlingTakesTheReadingPositionFromTheClampedTopLine)
{
    load(100, 30);
    gViewport.readingOffset = 333;
    gViewport.topLine = 90;
    settlePlace();
    EXPECT_EQ(gViewport.topLine, 71u);
    // The order matters: reading the position before clamping would give 900, a line that is not
    // on top.
    EXPECT_EQ(gViewport.readingOffset, 710u);
    // The blank row below the text keeps the place of the last line shown.
    load(5, 1);
    gViewport.readingOffset = 40;
    gViewport.topLine = 5;
    settlePlace();
    EXPECT_EQ(gViewport.topLine, 5u);
    EXPECT_EQ(gViewport.readingOffset, 40u);
}

TEST_F(Navigation, GoToPercentTakesTheFirstLineAtOrAfterTheTarget)
{
    struct Case {
        uint32_t lines;
        uint32_t percent;
        uint32_t top;
        uint32_t offset; // where the jump goes
    };
    // 100 lines of 10 bytes: 1000 bytes, target 10 * percent.
    const Case cases[] = {
        {100, 50, 50, 500},    // offset 500 starts line 50
        {100, 0, 0, 0},
        {100, 55, 55, 550},
        {100, 9999, 71, 1000}, // past the end: the end of the text, clamped
        {100, 100, 71, 1000},
        {5, 50, 0, 0},         // 50 bytes: under 100, every value goes to line 0
        {9, 9999, 0, 0},       // 90 bytes
    };
    for (const Case& row : cases) {
        load(row.lines, 30);
        moveToPercent(row.percent);
        EXPECT_EQ(gViewport.topLine, row.top) << row.lines << " lines, " << row.percent;
        EXPECT_EQ(backStack(), (std::vector<uint32_t>{0}));
        EXPECT_EQ(percentOffset(row.percent), row.offset) << row.lines << " lines, " << row.percent;
    }
    // A target inside a line lands on the next line: a length of 1500 (only
    // the arithmetic reads it) puts 33 % at offset 495, inside line 49.
    load(100, 30);
    // Set after load, which would overwrite it. The line table still describes 1000 bytes, and
    // 1500 / 100 * 33 gives 495.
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
    // The limit depends on the mode: 61 is valid for Wave but is cut to 20 for Smooth.
    EXPECT_EQ(clampLevel(ScrollMode::Smooth, 61), 20u);
    EXPECT_EQ(clampLevel(ScrollMode::Wave, 61), 61u);
    EXPECT_EQ(clampLevel(ScrollMode::HalfScreen, 200), 61u);
    // Comparing addresses shows that the function returns a reference to the stored field, so
    // assigning through it changes the setting itself.
    EXPECT_EQ(&rememberedLevel(ScrollMode::Wave), &gAutoScroll.waveLevel);
    EXPECT_EQ(rememberedLevel(ScrollMode::Smooth), 20);
    EXPECT_EQ(rememberedLevel(ScrollMode::HalfScreen), 61);
}

} // namespace
