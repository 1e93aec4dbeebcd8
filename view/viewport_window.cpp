// The window side of the viewport: the scroll bar, the percent readout, the
// repaint, and a layout put on screen.
#include "view/viewport_window.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "base/app.h"
#include "base/test_hooks.h"
#include "res/resource.h"
#include "view/document.h"
#include "view/reading_time.h"
#include "view/scroll_hooks.h"
#include "view/viewport.h"

void readViewSize()
{
    RECT client = {};
    GetClientRect(gApp.view, &client);
    gViewport.viewWidth = uint32_t(client.right > 0 ? client.right : 0);
    gViewport.viewHeight = uint32_t(client.bottom > 0 ? client.bottom : 0);
    // visibleLines counts whole rows only and is 0 in a view lower than one line; pageLines()
    // covers that case.
    gViewport.visibleLines = gViewport.viewHeight / std::max<uint32_t>(gViewport.lineHeight, 1);
}

void settleShownPlace()
{
    clampTopLine();
    // Minimised, or with no room to show a line, the book keeps its exact
    // place until the page is seen again.
    if (gViewport.viewWidth != 0 && gViewport.viewHeight != 0 && !IsIconic(gApp.mainWindow))
        settlePlace();
}

void showPercent()
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%u%%", unsigned(percentShown()));
    SetDlgItemTextW(gApp.panel, IDC_TB_PERCENT, text);
}

void syncScrollBar()
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // A scroll bar's highest position is nMax - nPage + 1, so 100 lines with 20 rows let the thumb
    // reach 81, just as maxTop() does.
    info.nMax = int(gViewport.lineCount);
    info.nPage = gViewport.visibleLines;
    info.nPos = int(gViewport.topLine);
    SetScrollInfo(gApp.scrollBar, SB_CTL, &info, TRUE);
    showPercent();
    notePlaceShown();
}

void refreshView()
{
    // Settled first, so that the scroll bar and the percentage show the clamped line.
    settleShownPlace();
    gScrollHooks.pageInOrder();
    InvalidateRect(gApp.view, nullptr, FALSE);
    syncScrollBar();
}

void seekTopLine()
{
    readViewSize();
    seekTopLineFor(gViewport.viewHeight);
}

// Takes over the table: it stays in gLineTable until the next layout replaces it, and the old
// cells are released only once the new ones are in place.
void takeLayout(LineTable table, uint32_t width)
{
    LineTable old = gLineTable;
    gLineTable = table;
    gViewport.lineCount = lineCount(gLineTable);
    gViewport.tableWidth = width;
    gViewport.documentShown = true;
    releaseLineTable(old);
    noteNewLayout();
}

void placeReadingPosition()
{
    // The line is sought from readingOffset before settling writes that line's start back to it.
    // Unlike refreshView(), this does not invalidate the view.
    seekTopLine();
    settleShownPlace();
    gScrollHooks.pageInOrder();
    syncScrollBar();
}

void showLayout(LineTable table, uint32_t width)
{
    takeLayout(table, width);
    placeReadingPosition();
}

bool relayout()
{
    readViewSize();
    // layoutWidth() works from viewWidth, so the size has to be read first.
    const uint32_t width = layoutWidth();
    const LineTable table = testHook(TestHook::ViewLayout)
                                ? LineTable{nullptr, 0}
                                : layoutLines(gDocument.bytes, gDocument.length, gCharWidths, width);
    if (!table.cells) {
        // The old table and its tableWidth stay in use; only the row count and the top line are
        // fitted to the new view size.
        placeReadingPosition();
        return false;
    }
    showLayout(table, width);
    return true;
}
