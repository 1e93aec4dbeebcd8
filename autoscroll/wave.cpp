// Wave: the page is a ring of rows, overwritten one row per period with the
// next line of the book; a thin black separator marks the seam. The rows
// are written on the main thread.
#include "autoscroll/autoscroll.h"

#include "autoscroll/speed.h"
#include "autoscroll/wave.h"
#include "shell/app.h"
#include "view/document.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"

namespace {

constexpr int kSeparatorInset = 3;

POINT WaveSeparator[2] = {};
// Whether the separator is on the screen; see forgetWaveSeparator.
bool separatorShown = false;

void drawSeparator(COLORREF colour)
{
    if (colour != RGB(0, 0, 0) && !separatorShown)
        return;
    separatorShown = colour == RGB(0, 0, 0);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previous = SelectObject(gFont.viewDc, pen);
    Polyline(gFont.viewDc, WaveSeparator, 2);
    SelectObject(gFont.viewDc, previous);
    DeleteObject(pen);
}

void moveSeparator(int y)
{
    drawSeparator(gFont.backgroundColor);
    const int width = int(gViewport.viewWidth);
    WaveSeparator[0] = {kSeparatorInset, y};
    WaveSeparator[1] = {width - kSeparatorInset, y};
    drawSeparator(RGB(0, 0, 0));
}

// Wipes a row and writes a line of the text into it.
void writeRow(uint32_t line, int y)
{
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
    return int((row - 1) * gViewport.lineHeight) + kTopMargin;
}

void stepForwardCounters()
{
    gWaveNextLine = gWaveNextLine + 1;
    gViewport.topLine = gViewport.topLine + 1;
}

void advanceRow()
{
    uint32_t row = gWaveRow + 1;
    if (row >= gViewport.visibleLines + 1)
        row = 1;
    gWaveRow = row;
}

} // namespace

void forgetWaveSeparator()
{
    // A fresh page was painted in order: the old seam is no longer there,
    // and erasing it would wipe the text now under it.
    separatorShown = false;
}

void waveTick()
{
    SendMessageA(gApp.mainWindow, UM_WAVELINE, gWaveRow, 0);
    stepForwardCounters();
    SendMessageA(gApp.mainWindow, UM_SYNCVIEW, 0, 0);
    advanceRow();
    // At the end of the text the handler asked for the repaint that brings
    // the top back to the last page. The main thread may have painted before
    // the counters above moved on, leaving the top one past it: ask again.
    if (!gAutoScrollRunning)
        InvalidateRect(gApp.view, nullptr, FALSE);
}

void waveStepForward()
{
    if (autoScrollClosing())
        return;
    gPaintGuard = kGuardStep;
    const uint32_t next = gWaveNextLine;
    if (gViewport.lineCount <= uint64_t(gViewport.topLine) + gViewport.visibleLines || next >= gViewport.lineCount) {
        // Past the last page: the repaint brings the top back to the end.
        gViewport.topLine = gViewport.topLine + 2;
        syncScrollBar();
        haltAutoScroll();
        InvalidateRect(gApp.view, nullptr, FALSE);
        releasePaintGuard();
        return;
    }
    gViewport.firstLineY = kTopMargin;
    const int y = rowTop(gWaveRow);
    writeRow(next, y);
    moveSeparator(y + int(gViewport.lineHeight));
    releasePaintGuard();
}

void waveStepBack()
{
    gViewport.firstLineY = kTopMargin;
    gViewport.topLine = gViewport.topLine - 1;
    gWaveRow = gWaveRow - 1;
    gWaveNextLine = gWaveNextLine - 1;
    if (gViewport.topLine == 0) {
        gWaveRow = 1;
        gWaveNextLine = gViewport.visibleLines.load();
        InvalidateRect(gApp.view, nullptr, FALSE);
        drawSeparator(gFont.backgroundColor);
        releasePaintGuard();
        return;
    }
    if (gWaveRow == 0)
        gWaveRow = gViewport.visibleLines.load();
    gPaintGuard = kGuardStep;
    const int y = rowTop(gWaveRow);
    writeRow(gViewport.topLine, y);
    const int separatorY = gWaveRow == 1 ? int(gViewport.visibleLines * gViewport.lineHeight) + kTopMargin : y;
    moveSeparator(separatorY);
    releasePaintGuard();
}

bool waveLineDown()
{
    if (gScrollMode != ScrollMode::Wave || !gAutoScrollRunning)
        return false;
    gViewport.firstLineY = kTopMargin;
    if (gWaveRow >= gViewport.visibleLines + 1)
        gWaveRow = 1;
    SendMessageA(gApp.mainWindow, UM_WAVELINE, gWaveRow, 0);
    stepForwardCounters();
    advanceRow();
    return true;
}

bool waveLineUp()
{
    if (gScrollMode != ScrollMode::Wave || !gAutoScrollRunning)
        return false;
    if (gViewport.topLine != 0)
        waveStepBack();
    return true;
}
