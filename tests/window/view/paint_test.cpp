// The page as the real view paints it, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/app.h"
#include "engine/justify.h"
#include "engine/line_table.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A view of 20 full lines and lineHeight - 1 pixels more, so that the row
// below the last full one shows its top 10 or so pixels.
class Paint : public testing::Test {
protected:
    void SetUp() override
    {
        lh_ = int(gViewport.lineHeight);
        h_ = 20 * lh_ + lh_ - 1;
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(w_, h_));
    }
    void TearDown() override
    {
        gFont.backgroundColor = kWhite;
        gViewport.firstLineY = 5;
        InvalidateRect(gApp.view, nullptr, FALSE);
        zw::pump();
        if (HasFailure()) {
            // The page as it was left, to look at; in the prefix's temp folder.
            char path[MAX_PATH] = {};
            GetTempPathA(sizeof path, path);
            std::strcat(path, "zorva-paint-failure.ppm");
            zw::Shot(gApp.view).save(path);
            std::printf("page saved to %s\n", path);
        }
    }

    int rowTop(int row) const { return 5 + row * lh_; }

    // Natural and prepared widths of a line, as the engine makes them.
    struct Widths {
        ScreenLine line;
        int natural;
        int drawn;
    };
    static Widths widthsOf(uint32_t line, int target)
    {
        Widths w = {screenLine(gLineTable, gDocument, line), 0, 0};
        AdvanceArray advances = {};
        const uint8_t* bytes = gDocument.bytes + w.line.start;
        const uint32_t n = prepareLine(bytes, w.line.length, true, target, gCharWidths, advances);
        for (uint32_t k = 0; k < n; ++k)
            w.natural += advances.entries[k];
        const uint32_t m = prepareLine(bytes, w.line.length, w.line.endsParagraph, target, gCharWidths, advances);
        for (uint32_t k = 0; k < m; ++k)
            w.drawn += advances.entries[k];
        releaseAdvanceArray(advances);
        return w;
    }

    const int w_ = 580;
    int lh_ = 0;
    int h_ = 0;
};

TEST_F(Paint, JustifiedLinesReachTheRightMarginParagraphEndsStayLeft)
{
    // Paragraphs, an empty line, and a last paragraph with no CR LF whose
    // short last line has spaces to widen, were it justified.
    std::string text = zw::paragraphs(2, 34) + "\r\n" + zw::paragraphs(1, 30);
    text += "книга и страница за строкой читатель медленно переворачивает лист в тишине вечера на окне "
            "горит свет по дороге домой шумит ветер и книга";
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(text));
    ASSERT_LE(gViewport.lineCount.load(), 20u) << "the whole text must be on the page";
    const zw::Shot shot(gApp.view);
    ASSERT_EQ(shot.width(), w_);

    // Margins: top, left and right, whatever the row. A glyph at the end of
    // a justified line may overhang its advance by a pixel, into the first
    // column of the right margin.
    EXPECT_TRUE(shot.all(0, 0, w_, 5, kWhite));
    EXPECT_TRUE(shot.all(0, 0, 5, h_, kWhite));
    EXPECT_TRUE(shot.all(w_ - 4, 0, w_, h_, kWhite));

    const int margin = w_ - 5; // where a justified line's last advance ends
    int justified = 0, endsParagraph = 0, empty = 0;
    const uint32_t count = gViewport.lineCount;
    for (uint32_t line = 0; line < count; ++line) {
        SCOPED_TRACE(testing::Message() << "line " << line);
        const int top = rowTop(int(line));
        const int right = shot.inkRight(top, top + lh_, kWhite);
        const Widths widths = widthsOf(line, w_ - 10);
        if (widths.line.length == 0) {
            ++empty;
            EXPECT_EQ(right, -1) << "an empty line shows only the background";
        } else if (widths.line.endsParagraph) {
            ++endsParagraph;
            ASSERT_LT(widths.natural, w_ - 40) << "the fixture wants short paragraph ends";
            // Flush left: the ink stops at the natural width, CR LF not drawn.
            EXPECT_LE(right, 5 + widths.natural);
            EXPECT_GE(right, 5 + widths.natural - 4);
        } else {
            ++justified;
            ASSERT_EQ(widths.drawn, w_ - 10) << "the engine justifies to the layout width";
            EXPECT_NEAR(right + 1, margin, 1);
        }
    }
    EXPECT_GE(justified, 6);
    EXPECT_EQ(endsParagraph, 4);
    EXPECT_EQ(empty, 1);
    // Below the last line, only the background.
    EXPECT_TRUE(shot.all(0, rowTop(int(count)), w_, h_, kWhite));
}

TEST_F(Paint, AtTheEndTheBottomFullRowIsBlank)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(100)));
    zw::pressKey(VK_END);
    ASSERT_EQ(gViewport.topLine.load(), 81u);
    const zw::Shot shot(gApp.view);
    for (int row = 0; row < 19; ++row)
        EXPECT_NE(shot.inkRight(rowTop(row), rowTop(row + 1), kWhite), -1) << "row " << row;
    EXPECT_TRUE(shot.all(0, rowTop(19), w_, h_, kWhite));
}

TEST_F(Paint, TwoRowsBelowTheFullOnesAreDrawn)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(100)));
    const zw::Shot atRest(gApp.view);
    // The part row under the 20 full ones shows line 20.
    EXPECT_NE(atRest.inkRight(rowTop(20), h_, kWhite), -1);

    // A smooth scroll a whole line up: now the second extra row, line 21,
    // fills that strip.
    gViewport.firstLineY = 5 - lh_;
    InvalidateRect(gApp.view, nullptr, FALSE);
    zw::pump();
    const zw::Shot raised(gApp.view);
    EXPECT_NE(raised.inkRight(rowTop(20), h_, kWhite), -1);
    bool differs = false;
    for (int y = rowTop(20); y < h_ && !differs; ++y)
        for (int x = 0; x < w_ && !differs; ++x)
            differs = atRest.at(x, y) != raised.at(x, y);
    EXPECT_TRUE(differs) << "lines 20 and 21 end in other digits";
}

TEST_F(Paint, ShortTextLeavesTheRestOfThePageBackground)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(5)));
    const zw::Shot shot(gApp.view);
    for (int row = 0; row < 5; ++row)
        EXPECT_NE(shot.inkLeft(rowTop(row), rowTop(row + 1), kWhite), -1) << "row " << row;
    EXPECT_TRUE(shot.all(0, rowTop(5), w_, h_, kWhite));
}

TEST_F(Paint, BackgroundColourFillsThePage)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(10)));
    const COLORREF sand = RGB(250, 230, 180);
    gFont.backgroundColor = sand;
    InvalidateRect(gApp.view, nullptr, FALSE);
    zw::pump();
    const zw::Shot shot(gApp.view);
    EXPECT_TRUE(shot.all(0, 0, w_, 5, sand));
    EXPECT_TRUE(shot.all(0, 0, 5, h_, sand));
    EXPECT_TRUE(shot.all(w_ - 5, 0, w_, h_, sand));
    EXPECT_TRUE(shot.all(0, rowTop(10), w_, h_, sand));
    // Behind the glyphs too: no white is left anywhere.
    EXPECT_FALSE(shot.any(0, 0, w_, h_, kWhite));
    EXPECT_NE(shot.inkRight(rowTop(0), rowTop(10), sand), -1);
}

} // namespace
