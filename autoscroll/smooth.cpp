// Smooth: the page creeps up one pixel per tick. Runs on the timer thread
// with the paint guard at 2 and draws through the view's own context.
#include "autoscroll/smooth.h"

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "base/test_hooks.h"
#include "view/document.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"

namespace {

constexpr DWORD kRateWindowMs = 2000;

void stopAtEnd()
{
    haltAutoScroll();
    setRateReadout(0);
}

// Paints the bottom pixel row from the line that covers it; false at the
// end of the text.
bool paintBottomRow(int width, int height)
{
    const int lineHeight = int(gViewport.lineHeight);
    const int firstY = gViewport.firstLineY;
    const int below = height - firstY;
    int n = below / lineHeight - 1;
    if (below % lineHeight)
        ++n;
    if (n < 0)
        n = 0;
    const uint32_t top = gViewport.topLine;
    const uint32_t count = gViewport.lineCount;
    if (top < count)
        gViewport.readingOffset = lineStart(gLineTable, top);
    const uint32_t line = top + uint32_t(n);
    if (line >= count)
        return false;
    // Also an empty line wipes the row: left alone, the row scrolled up from
    // below would be copied down the page tick after tick.
    const RECT row = {0, height - 1, width, height};
    testHook(TestHook::SmoothRowDrawn);
    drawScreenLine(gFont.viewDc, screenLine(gLineTable, gDocument, line), firstY + n * lineHeight, row, ETO_CLIPPED);
    return true;
}

void countRate()
{
    const DWORD now = GetTickCount();
    if (DWORD(now - gAutoScroll.rateShownAt) < kRateWindowMs) {
        ++gAutoScroll.rateTickCount;
        return;
    }
    setRateReadout((gAutoScroll.rateTickCount + 1) / 2);
    gAutoScroll.rateShownAt = now;
    gAutoScroll.rateTickCount = 0;
}

} // namespace

void smoothTick()
{
    if (IsIconic(gApp.mainWindow)) {
        releasePaintGuard();
        return;
    }
    if (uint64_t(gViewport.topLine) + gViewport.visibleLines - 1 >= gViewport.lineCount) {
        stopAtEnd();
        releasePaintGuard();
        return;
    }
    // A paint still owed to the view (after a resize, or a window moved off
    // it) would join the area the scroll uncovers, which then no longer
    // reads as the one row of a view nothing covers: the main thread paints
    // first, and the page moves on at the next tick.
    if (GetUpdateRect(gApp.view, nullptr, FALSE)) {
        testHook(TestHook::SmoothStepLeft);
        releasePaintGuard();
        return;
    }
    const int lineHeight = int(gViewport.lineHeight);
    if (gViewport.firstLineY + lineHeight > 6) {
        gViewport.firstLineY = gViewport.firstLineY - 1;
    } else {
        const uint32_t top = gViewport.topLine;
        testHook(TestHook::SmoothLineAdvance);
        gViewport.topLine = top + 1;
        gViewport.firstLineY = topMargin();
        SendMessageW(gApp.mainWindow, UM_SYNCVIEW, 0, 0);
    }

    // Wine reports NULLREGION from ScrollWindowEx whenever it is asked for
    // the update area; the region's own shape is right on both.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT bounds = {};
    ScrollWindowEx(gApp.view, 0, -1, nullptr, nullptr, update, &bounds, 0);
    RECT box = {};
    const int shape = update ? GetRgnBox(update, &box) : ERROR;
    if (update)
        DeleteObject(update);
    if (shape != SIMPLEREGION) {
        stopAtEnd();
        releasePaintGuard();
        return;
    }
    RECT client = {};
    GetClientRect(gApp.view, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (box.top == height - 1 && !paintBottomRow(width, height)) {
        // The last line stands above the bottom row: the readout, brought
        // up to date after the stop, calls this page the end.
        markTextEndShown();
        stopAtEnd();
        releasePaintGuard();
        return;
    }
    countRate();
    releasePaintGuard();
}
