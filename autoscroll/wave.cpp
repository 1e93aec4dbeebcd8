// Wave: the page is a ring of rows, overwritten one row per period with the
// next line of the book; a thin separator marks the seam (black, the text
// colour at night). The rows are written on the main thread.
#include "autoscroll/wave.h"

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "base/dpi.h"
#include "view/document.h"
#include "view/font.h"
#include "view/night_page.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

// At 96 DPI, scaled to the window's.
constexpr int kSeparatorInset = 3;
constexpr int kSeparatorPen = 1;

// Drawn, or wiped in the background colour when `shown` is false.
void drawSeparator(bool shown)
{
    if (!shown && !gAutoScroll.separatorShown)
        return;
    gAutoScroll.separatorShown = shown;
    HPEN pen = CreatePen(PS_SOLID, scaled(kSeparatorPen), shown ? separatorColour() : gFont.backgroundColor);
    HGDIOBJ previous = SelectObject(gFont.viewDc, pen);
    const POINT points[2] = {{gAutoScroll.waveSeparator[0].x, gAutoScroll.waveSeparator[0].y},
                             {gAutoScroll.waveSeparator[1].x, gAutoScroll.waveSeparator[1].y}};
    Polyline(gFont.viewDc, points, 2);
    SelectObject(gFont.viewDc, previous);
    DeleteObject(pen);
}

void moveSeparator(int y)
{
    drawSeparator(false);
    const int width = int(gViewport.viewWidth);
    const int inset = scaled(kSeparatorInset);
    gAutoScroll.waveSeparator[0] = {inset, y};
    gAutoScroll.waveSeparator[1] = {width - inset, y};
    drawSeparator(true);
}

// Wipes a row and writes a line of the text into it.
void writeRow(uint32_t line, int y)
{
    if (line >= gViewport.lineCount)
        return;
    SetBkColor(gFont.viewDc, gFont.backgroundColor);
    gViewport.readingOffset = lineStart(gLineTable, line);
    const ScreenLine screen = screenLine(gLineTable, gDocument, line);
    if (screen.length == 0 && !screen.hasCrLf)
        return;
    const RECT row = {0, y, int(gViewport.viewWidth), y + int(gViewport.lineHeight)};
    drawScreenLine(gFont.viewDc, screen, y, row, 0);
}

int rowTop(uint32_t row)
{
    return int((row - 1) * gViewport.lineHeight) + topMargin();
}

void stepForwardCounters()
{
    gAutoScroll.waveNextLine = gAutoScroll.waveNextLine + 1;
    gViewport.topLine = gViewport.topLine + 1;
    // The step that found the end stopped the run: back to the last page.
    if (!gAutoScroll.autoScrollRunning)
        settleShownPlace();
}

void advanceRow()
{
    uint32_t row = gAutoScroll.waveRow + 1;
    if (row >= gViewport.visibleLines + 1)
        row = 1;
    gAutoScroll.waveRow = row;
}

} // namespace

void waveTick()
{
    SendMessageW(gApp.mainWindow, UM_WAVELINE, gAutoScroll.waveRow, 0);
    stepForwardCounters();
    SendMessageW(gApp.mainWindow, UM_SYNCVIEW, 0, 0);
    advanceRow();
    // At the end of the text the handler asked for the repaint of the last
    // page. The main thread may have painted before the counters above
    // moved on and brought the top back: ask again.
    if (!gAutoScroll.autoScrollRunning)
        InvalidateRect(gApp.view, nullptr, FALSE);
    // Only now: a paint or a key in between would find the row written and
    // the counters not yet moved on.
    releasePaintGuard();
}

void waveStepForward()
{
    if (autoScrollClosing())
        return;
    StepPaintHold hold;
    const uint32_t next = gAutoScroll.waveNextLine;
    if (gViewport.lineCount <= uint64_t(gViewport.topLine) + gViewport.visibleLines || next >= gViewport.lineCount) {
        // Past the last page: two on, clamped back to the end.
        gViewport.topLine = gViewport.topLine + 2;
        settleShownPlace();
        syncScrollBar();
        haltAutoScroll();
        InvalidateRect(gApp.view, nullptr, FALSE);
        return;
    }
    gViewport.firstLineY = topMargin();
    const int y = rowTop(gAutoScroll.waveRow);
    writeRow(next, y);
    moveSeparator(y + int(gViewport.lineHeight));
}

void waveStepBack()
{
    StepPaintHold hold;
    gViewport.firstLineY = topMargin();
    gViewport.topLine = gViewport.topLine - 1;
    gAutoScroll.waveRow = gAutoScroll.waveRow - 1;
    gAutoScroll.waveNextLine = gAutoScroll.waveNextLine - 1;
    if (gViewport.topLine == 0) {
        gAutoScroll.waveRow = 1;
        gAutoScroll.waveNextLine = gViewport.visibleLines.load();
        InvalidateRect(gApp.view, nullptr, FALSE);
        drawSeparator(false);
        return;
    }
    if (gAutoScroll.waveRow == 0)
        gAutoScroll.waveRow = gViewport.visibleLines.load();
    const int y = rowTop(gAutoScroll.waveRow);
    writeRow(gViewport.topLine, y);
    const int separatorY =
        gAutoScroll.waveRow == 1 ? int(gViewport.visibleLines * gViewport.lineHeight) + topMargin() : y;
    moveSeparator(separatorY);
}

bool waveLineDown()
{
    if (gAutoScroll.scrollMode != ScrollMode::Wave || !gAutoScroll.autoScrollRunning)
        return false;
    gViewport.firstLineY = topMargin();
    if (gAutoScroll.waveRow >= gViewport.visibleLines + 1)
        gAutoScroll.waveRow = 1;
    SendMessageW(gApp.mainWindow, UM_WAVELINE, gAutoScroll.waveRow, 0);
    stepForwardCounters();
    advanceRow();
    return true;
}

bool waveLineUp()
{
    if (gAutoScroll.scrollMode != ScrollMode::Wave || !gAutoScroll.autoScrollRunning)
        return false;
    // A Back into a shorter layout leaves the top line past the end until
    // the next paint brings it back: the step back starts from there.
    if (gViewport.topLine > maxTop()) {
        clampTopLine();
        putWaveInStep();
    }
    if (gViewport.topLine != 0)
        waveStepBack();
    return true;
}
