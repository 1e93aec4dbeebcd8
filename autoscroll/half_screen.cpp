// HalfScreen: the lower half of the page is framed in red, then shifted to
// the top. The tick on the timer thread only sends and sleeps; the frame
// and the page are drawn here on the main thread.
#include "autoscroll/autoscroll.h"

#include "autoscroll/speed.h"
#include "shell/app.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"

namespace {

constexpr int kFrameInset = 3;
constexpr int kFramePen = 2;
constexpr DWORD kFrameShowMs = 1000;
constexpr DWORD kStepsMs = 300;

void fillFramePolyline()
{
    const int32_t width = int32_t(gViewport.viewWidth);
    const int32_t bottom = gAutoScroll.frameTop + int32_t(gAutoScroll.halfLines * gViewport.lineHeight);
    gAutoScroll.framePolyline[0] = {kFrameInset, gAutoScroll.frameTop};
    gAutoScroll.framePolyline[1] = {width - kFrameInset, gAutoScroll.frameTop};
    gAutoScroll.framePolyline[2] = {width - kFrameInset, bottom};
    gAutoScroll.framePolyline[3] = {kFrameInset, bottom};
    gAutoScroll.framePolyline[4] = {kFrameInset, gAutoScroll.frameTop};
}

void drawFrame(HDC dc, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, kFramePen, colour);
    HGDIOBJ previous = SelectObject(dc, pen);
    POINT points[5];
    for (int k = 0; k < 5; ++k)
        points[k] = {gAutoScroll.framePolyline[k].x, gAutoScroll.framePolyline[k].y};
    Polyline(dc, points, 5);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void clearFrameFlags()
{
    gAutoScroll.frameShowPending = false;
    gAutoScroll.frameErasePending = false;
    gAutoScroll.frameAfterRepaint = false;
}

void shift(uint32_t lines)
{
    SendMessageA(gApp.mainWindow, UM_HALFSHIFT, lines, 0);
}

} // namespace

void halfScreenTick()
{
    SendMessageA(gApp.mainWindow, UM_FRAMESHOW, 0, 0);
    Sleep(kFrameShowMs);
    const uint32_t lines = gAutoScroll.halfLines;
    if (gAutoScroll.instantHalfShift || lines <= 1) {
        shift(lines);
    } else {
        const DWORD pause = kStepsMs / (lines - 1);
        for (uint32_t step = 0; step + 1 < lines; ++step) {
            shift(1);
            Sleep(pause);
        }
        shift(1);
    }
    Sleep(kFrameShowMs);
    SendMessageA(gApp.mainWindow, UM_FRAMEHIDE, 0, 0);
}

void onFrameShow()
{
    if (autoScrollClosing())
        return;
    gAutoScroll.frameShowPending = true;
    gAutoScroll.halfLines = gViewport.visibleLines / 2;
    gAutoScroll.frameTop = int32_t(gAutoScroll.halfLines * gViewport.lineHeight) + kTopMargin;
    fillFramePolyline();
    InvalidateRect(gApp.view, nullptr, FALSE);
}

void onHalfShift(WPARAM lines)
{
    if (autoScrollClosing())
        return;
    gAutoScroll.frameAfterRepaint = true;
    // The tick holds the guard from the frame's showing until its first
    // shift, so that no full repaint wipes the frame before the page moves;
    // from here on it touches nothing but the two atomics it reads, and the
    // guard passes to this handler. The later shifts take it each. A guard
    // the main thread holds is left to it.
    const bool release = tryTakePaintGuard(kGuardStep) != kGuardMain;
    const bool atEnd = gViewport.lineCount <= uint64_t(gViewport.topLine) + gViewport.visibleLines - 1;
    if (atEnd) {
        haltAutoScroll();
    } else {
        gAutoScroll.halfLines = gViewport.visibleLines / 2;
        gViewport.firstLineY = kTopMargin;
        gViewport.topLine = gViewport.topLine + uint32_t(lines);
        gAutoScroll.frameTop -= int32_t(uint32_t(lines) * gViewport.lineHeight);
        fillFramePolyline();
    }
    if (release)
        releasePaintGuard();
    if (!atEnd)
        refreshView();
}

void onFrameHide()
{
    if (autoScrollClosing())
        return;
    gAutoScroll.frameErasePending = true;
    InvalidateRect(gApp.view, nullptr, FALSE);
}

bool paintFrameOnly(HWND view)
{
    if (!gAutoScroll.frameShowPending && !gAutoScroll.frameErasePending)
        return false;
    PAINTSTRUCT ps;
    BeginPaint(view, &ps);
    if (gAutoScroll.frameShowPending) {
        drawFrame(gFont.viewDc, RGB(255, 0, 0));
        gAutoScroll.frameShown = true;
    } else if (gAutoScroll.frameShown) {
        drawFrame(gFont.viewDc, gFont.backgroundColor);
        gAutoScroll.frameShown = false;
    }
    EndPaint(view, &ps);
    clearFrameFlags();
    return true;
}

void paintFrameAfterRepaint(HDC dc, const RECT& painted)
{
    if (!gAutoScroll.frameAfterRepaint) {
        // A repaint of the whole view has drawn the page over the frame.
        if (painted.left <= 0 && painted.top <= 0 && painted.right >= int(gViewport.viewWidth) &&
            painted.bottom >= int(gViewport.viewHeight))
            gAutoScroll.frameShown = false;
        return;
    }
    drawFrame(dc, RGB(255, 0, 0));
    gAutoScroll.frameShown = true;
    clearFrameFlags();
}
