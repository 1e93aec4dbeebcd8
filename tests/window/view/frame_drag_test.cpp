// Dragging the main window's frame, and layouts that get no memory: when
// the book is laid out again, what the page shows meanwhile, and the
// message that tells of a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/resize.h"
#include "view/viewport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Compared with the message box's text as a whole, so a change of wording in the program must be
// made here too.
const char kNoMemory[] = "Не хватает памяти, чтобы разместить книгу по новой ширине";

// Justified paragraphs of at least `bytes` bytes.
std::string bookOf(size_t bytes)
{
    const std::string block = zw::paragraphs(60, 45);
    std::string text;
    // The loop stops at the first size not below bytes, so it overshoots by less than one block
    // and the text never has to grow past this reserve. With blocks of 1000 and bytes of 2500 the
    // result is 3000.
    text.reserve(bytes + block.size());
    while (text.size() < bytes)
        text += block;
    return text;
}

uint32_t start(uint32_t line) { return lineStart(gLineTable, line); }
// The last line has no successor to end it, so it ends with the document.
uint32_t end(uint32_t line) { return line + 1 < gViewport.lineCount ? start(line + 1) : gDocument.length; }

// The top line holds `offset`, and the scroll bar shows that line.
void expectReadingLineOnTop(uint32_t offset)
{
    // The offset must lie in the half-open range of the top line; an offset equal to the line's
    // end already belongs to the next one.
    const uint32_t top = gViewport.topLine;
    EXPECT_LE(start(top), offset);
    EXPECT_LT(offset, end(top));
    const zw::ScrollState s = zw::scrollState();
    EXPECT_EQ(s.max, int(gViewport.lineCount));
    EXPECT_EQ(s.pos, int(top));
    EXPECT_EQ(s.page, gViewport.visibleLines.load());
}

// Whether two shots agree pixel for pixel in [0, width) x [0, height).
bool sameCorner(const zw::Shot& a, const zw::Shot& b, int width, int height)
{
    // The corner must lie inside both shots, whose sizes may differ; the caller chooses width and
    // height for that.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// Counts attempts, failed ones included, and keeps counting from test to test, so tests compare it
// with a value read earlier.
uint32_t layouts() { return zr::passes(TestHook::ViewLayout); }

// Windows sends this pair around its own loop for dragging a frame. Sending it directly lets a
// test resize in between without a mouse.
void enterDrag() { SendMessageA(gApp.mainWindow, WM_ENTERSIZEMOVE, 0, 0); }
void exitDrag()
{
    SendMessageA(gApp.mainWindow, WM_EXITSIZEMOVE, 0, 0);
    zw::pump();
}

class FrameDrag : public testing::Test {
protected:
    void SetUp() override
    {
        lh_ = int(gViewport.lineHeight);
        // A failure is told once per book, so one remembered from an earlier test would silence
        // the message expected here.
        forgetLayoutFailure();
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, rows(30)));
    }
    void TearDown() override
    {
        // A fatal assertion may leave a test in the middle of a drag; it is ended here so that the
        // next test does not start inside it.
        if (gResize.dragging)
            exitDrag();
        forgetLayoutFailure();
        zw::showDocument(zw::paragraphs(60, 45));
    }

    // Client height for n whole lines. The 7 pixels are less than a line, so they add none to the
    // visible lines: rows(20) gives 20.
    int rows(int n) const { return n * lh_ + 7; }

    // The page at a line inside a paragraph, past the middle of the book,
    // painted; its start is the reading position.
    uint32_t readInsideAParagraph()
    {
        uint32_t line = gViewport.lineCount / 2;
        // A line after a newline starts a paragraph and would start a line at any width, so
        // keeping it on top would prove little. A start inside a paragraph generally falls in the
        // middle of a line after a new layout.
        while (gDocument.bytes[start(line) - 1] == '\n')
            ++line;
        zw::dragThumbTo(int(line));
        EXPECT_EQ(gViewport.readingOffset.load(), start(line));
        return gViewport.readingOffset;
    }

    int lh_ = 0;
};

TEST_F(FrameDrag, ABigBookKeepsItsLayoutUntilTheDragEndsThenLaysOutOnce)
{
    // One byte above the limit is asked for, and bookOf rounds that up to whole blocks, so the
    // book is surely on the large side.
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(bookOf(kLiveLayoutBytes + 1)));
    const uint32_t reading = readInsideAParagraph();
    const uint32_t top = gViewport.topLine;
    const uint32_t* cells = gLineTable.cells;
    // The text is 10 pixels narrower than the view, 5 at each side: 580 gives 570, and further
    // down 760 gives 750.
    ASSERT_EQ(gViewport.tableWidth.load(), 570u);
    const zw::Shot before(gApp.view);
    const uint32_t layoutsBefore = layouts();

    enterDrag();
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(400, rows(30)));
    EXPECT_EQ(gLineTable.cells, cells);
    EXPECT_EQ(gViewport.tableWidth.load(), 570u);
    EXPECT_EQ(gViewport.topLine.load(), top);
    const zw::Shot narrow(gApp.view);
    ASSERT_EQ(narrow.width(), 400);
    EXPECT_TRUE(sameCorner(narrow, before, 400, before.height()))
        << "the lines as they were at 580 pixels, cut at the right edge";

    // Width grows while height shrinks. The number of visible lines follows the height at once,
    // though the line table stays as it was.
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(760, rows(20)));
    EXPECT_EQ(gLineTable.cells, cells);
    EXPECT_EQ(gViewport.visibleLines.load(), 20u);
    EXPECT_EQ(gViewport.topLine.load(), top);
    expectReadingLineOnTop(reading);
    const zw::Shot wide(gApp.view);
    // The compared part is the top margin and 20 lines. Below it the earlier shot goes on with its
    // 21st line, which the lower view has no room for.
    EXPECT_TRUE(sameCorner(wide, before, 580, 5 + 20 * lh_)) << "the lines justified to 570 pixels";
    EXPECT_TRUE(wide.all(580, 0, 760, wide.height(), kWhite)) << "background right of them";
    EXPECT_EQ(layouts(), layoutsBefore) << "no layout while the frame is dragged";

    exitDrag();
    EXPECT_EQ(layouts(), layoutsBefore + 1);
    EXPECT_NE(gLineTable.cells, cells);
    EXPECT_EQ(gViewport.tableWidth.load(), 750u);
    expectReadingLineOnTop(reading);
    // The page is drawn for the new width: a justified top line ends at its margin.
    const zw::Shot after(gApp.view);
    const ScreenLine first = screenLine(gLineTable, gDocument, gViewport.topLine);
    // The last line of a paragraph is not stretched to the margin, so the check below needs a top
    // line that is not one.
    ASSERT_FALSE(first.endsParagraph);
    // inkRight gives the last inked column, so one more is the edge of the ink. The expected edge
    // is 5 + 750 = 755, with a pixel of tolerance.
    EXPECT_NEAR(after.inkRight(5, 5 + lh_, kWhite) + 1, 755, 1);
}

TEST_F(FrameDrag, ASmallBookFollowsTheFrameAtMostOncePerInterval)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::paragraphs(60, 45)));
    const uint32_t reading = readInsideAParagraph();
    const uint32_t n = layouts();
    enterDrag();
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(450, rows(30)));
    EXPECT_EQ(layouts(), n + 1) << "the first width of a drag is laid out at once";
    EXPECT_EQ(gViewport.tableWidth.load(), 440u);
    expectReadingLineOnTop(reading);
    const DWORD first = gResize.lastLayoutTick;

    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(500, rows(30)));
    // On a slow machine the interval may already have passed, and a second layout would then be
    // right. The checks run just when the elapsed time rules that out; the unsigned difference
    // also holds when the tick counter wraps.
    if (GetTickCount() - first < kDragLayoutMs - 20) {
        EXPECT_EQ(layouts(), n + 1) << "too soon after the last layout";
        EXPECT_EQ(gViewport.tableWidth.load(), 440u);
    }
    // The frame rests: the timer lays out the width it rests at.
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.tableWidth == 490; }, 3000));
    EXPECT_EQ(layouts(), n + 2);
    // The timer's resolution may cut a tick off the interval.
    EXPECT_GE(gResize.lastLayoutTick - first, kDragLayoutMs - 20);
    EXPECT_LE(start(gViewport.topLine), reading);

    exitDrag();
    EXPECT_EQ(layouts(), n + 2) << "the end of the drag finds the width laid out";
}

struct Failure {
    const char* name;
    bool duringDrag;
};

class FailedLayout : public FrameDrag, public testing::WithParamInterface<Failure> {};

TEST_P(FailedLayout, KeepsTheOldLayoutAndTellsOnceAfterTheDrag)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::paragraphs(60, 45)));
    const uint32_t reading = readInsideAParagraph();
    const uint32_t* cells = gLineTable.cells;
    const uint32_t count = gViewport.lineCount;
    std::vector<zb::Message> shown;
    {
        // Makes each layout attempt fail for as long as this object lives; the end of the block
        // gives the memory back for the last part of the test.
        const zr::FaultAt noMemory(TestHook::ViewLayout, [] { return true; });
        const uint32_t n = layouts();
        // Set up before the resize, because without a drag the message comes up while the view is
        // being resized.
        zb::MessageBoxes meanwhile;
        if (GetParam().duringDrag)
            enterDrag();
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(400, rows(20)));
        EXPECT_EQ(layouts(), n + 1) << "a layout was tried";
        EXPECT_EQ(gLineTable.cells, cells);
        EXPECT_EQ(gViewport.lineCount.load(), count);
        // The width stays that of the old layout although the view is now 400 pixels wide, while
        // the visible lines follow the new height.
        EXPECT_EQ(gViewport.tableWidth.load(), 570u);
        EXPECT_EQ(gViewport.visibleLines.load(), 20u);
        expectReadingLineOnTop(reading);
        if (GetParam().duringDrag) {
            // The timer tries the frame's last width, and fails again.
            ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(420, rows(20)));
            ASSERT_TRUE(zw::pumpUntil([n] { return layouts() == n + 2; }, 3000));
            EXPECT_TRUE(meanwhile.finish().empty()) << "nothing is shown while the frame is dragged";
            // A second collector, started after the first was found empty, so the message is known
            // to come from the end of the drag.
            zb::MessageBoxes atTheEnd;
            exitDrag();
            EXPECT_EQ(layouts(), n + 3) << "the end of the drag tries once more";
            shown = atTheEnd.finish();
        } else {
            shown = meanwhile.finish();
        }
        EXPECT_EQ(gLineTable.cells, cells);
        expectReadingLineOnTop(reading);

        zb::MessageBoxes again;
        // A width not tried before, so the silence is not due to the failed width being asked for
        // again.
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(480, rows(20)));
        EXPECT_EQ(gLineTable.cells, cells);
        EXPECT_TRUE(again.finish().empty()) << "once per book";
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kNoMemory);
    EXPECT_TRUE(shown[0].exclamationIcon);
    EXPECT_EQ(shown[0].buttons, 1);
    EXPECT_EQ(shown[0].owner, gApp.mainWindow);

    // With memory again the next width lays out, and says nothing.
    zb::MessageBoxes none;
    // Outside the block the fault is gone, so the table is replaced and its width becomes 520 -
    // 10.
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(520, rows(20)));
    EXPECT_NE(gLineTable.cells, cells);
    EXPECT_EQ(gViewport.tableWidth.load(), 510u);
    expectReadingLineOnTop(reading);
    EXPECT_TRUE(none.finish().empty());
}

INSTANTIATE_TEST_SUITE_P(Where, FailedLayout,
                         testing::Values(Failure{"AWindowSizedAtOnce", false}, Failure{"ADraggedFrame", true}),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

using FailedLayoutPerBook = zb::BookTest;

TEST_F(FailedLayoutPerBook, EveryBookOpenedTellsOnceAgain)
{
    // Lasts for the whole test, so the second book meets the same failure as the first.
    const zr::FaultAt noMemory(TestHook::ViewLayout, [] { return true; });
    const int lh = int(gViewport.lineHeight);
    const int widths[] = {400, 440, 480};
    std::vector<size_t> told;
    for (int book = 0; book < 2; ++book) {
        openNew(book == 0 ? "первая.txt" : "вторая.txt", zb::sentenceLines(400, book == 0 ? "Первая" : "Вторая"));
        ASSERT_EQ(zb::title(), book == 0 ? "Zorvaline - первая.txt" : "Zorvaline - вторая.txt");
        zb::MessageBoxes messages;
        // The second book gets 410, 450 and 490, widths not tried for the first. Each book is
        // given three widths, and just one message may come of them.
        for (int width : widths)
            ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(width + book * 10, 20 * lh + 7));
        told.push_back(messages.finish().size());
        // Back to the starting width for the next book, after the messages have been counted.
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 20 * lh + 7));
    }
    EXPECT_EQ(told, (std::vector<size_t>{1, 1}));
}

} // namespace
