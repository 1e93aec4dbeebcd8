// HalfScreen: the lower half of the page is framed in red, then shifted to
// the top. The tick on the timer thread only sends and sleeps; the frame
// and the page are drawn here on the main thread.
#include "autoscroll/half_screen.h"

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "base/dpi.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

// At 96 DPI, scaled to the window's.
constexpr int kFrameInset = 3;
constexpr int kFramePen = 2;
constexpr DWORD kFrameShowMs = 1000;
constexpr DWORD kStepsMs = 300;

void fillFramePolyline()
{
    const int32_t width = int32_t(gViewport.viewWidth);
    const int32_t bottom = gAutoScroll.frameTop + int32_t(gAutoScroll.halfLines * gViewport.lineHeight);
    const int32_t inset = scaled(kFrameInset);
    gAutoScroll.framePolyline[0] = {inset, gAutoScroll.frameTop};
    gAutoScroll.framePolyline[1] = {width - inset, gAutoScroll.frameTop};
    gAutoScroll.framePolyline[2] = {width - inset, bottom};
    gAutoScroll.framePolyline[3] = {inset, bottom};
    gAutoScroll.framePolyline[4] = {inset, gAutoScroll.frameTop};
}

void drawFrame(HDC dc, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, scaled(kFramePen), colour);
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

// Wakes the cycle's sleeps when it is ended.
HANDLE gCycleEnded = CreateEventW(nullptr, FALSE, FALSE, nullptr);

// Whether a message belongs to the cycle in force (or to none).
bool current(LPARAM cycle)
{
    return cycle == 0 || uint32_t(cycle) == gAutoScroll.halfCycle;
}

// Whether the main thread took the step: the cycle had not been ended. At
// shutdown it takes every step and does nothing, so the cycle runs out.
bool send(uint32_t cycle, UINT message, WPARAM wParam)
{
    return cycle == gAutoScroll.halfCycle && SendMessageW(gApp.mainWindow, message, wParam, LPARAM(cycle)) != 0;
}

// Timer thread: false as soon as the cycle is ended.
bool pause(uint32_t cycle, DWORD ms)
{
    const DWORD begun = GetTickCount();
    for (;;) {
        if (cycle != gAutoScroll.halfCycle)
            return false;
        const DWORD spent = GetTickCount() - begun;
        if (spent >= ms)
            return true;
        WaitForSingleObject(gCycleEnded, ms - spent);
    }
}

} // namespace

uint32_t halfScreenCycle()
{
    return gAutoScroll.halfCycle;
}

void endHalfScreenCycle()
{
    uint32_t next = gAutoScroll.halfCycle + 1;
    if (next == 0)
        next = 1;
    gAutoScroll.halfCycle = next;
    SetEvent(gCycleEnded);
    // A frame asked for and not yet drawn is not drawn any more.
    gAutoScroll.frameShowPending = false;
    gAutoScroll.frameAfterRepaint = false;
}

bool halfScreenTick(uint32_t cycle)
{
    // Until the first shift has been taken the guard is this tick's.
    if (!send(cycle, UM_FRAMESHOW, 0) || !pause(cycle, kFrameShowMs))
        return true;
    const uint32_t lines = gAutoScroll.halfLines;
    if (gAutoScroll.instantHalfShift || lines <= 1) {
        if (!send(cycle, UM_HALFSHIFT, lines))
            return true;
    } else {
        const DWORD stepPause = kStepsMs / (lines - 1);
        for (uint32_t step = 0; step < lines; ++step) {
            if (!send(cycle, UM_HALFSHIFT, 1))
                return step == 0;
            if (step + 1 < lines && !pause(cycle, stepPause))
                return false;
        }
    }
    if (pause(cycle, kFrameShowMs))
        send(cycle, UM_FRAMEHIDE, 0);
    return false;
}

LRESULT onFrameShow(LPARAM cycle)
{
    if (!current(cycle))
        return 0;
    if (autoScrollClosing())
        return 1;
    gAutoScroll.frameShowPending = true;
    gAutoScroll.halfLines = gViewport.visibleLines / 2;
    gAutoScroll.frameTop = int32_t(gAutoScroll.halfLines * gViewport.lineHeight) + topMargin();
    fillFramePolyline();
    InvalidateRect(gApp.view, nullptr, FALSE);
    return 1;
}

LRESULT onHalfShift(WPARAM lines, LPARAM cycle)
{
    if (!current(cycle))
        return 0;
    if (autoScrollClosing())
        return 1;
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
        gViewport.firstLineY = topMargin();
        gViewport.topLine = gViewport.topLine + uint32_t(lines);
        gAutoScroll.frameTop -= int32_t(uint32_t(lines) * gViewport.lineHeight);
        fillFramePolyline();
    }
    if (release)
        releasePaintGuard();
    if (!atEnd)
        refreshView();
    return 1;
}

LRESULT onFrameHide(LPARAM cycle)
{
    if (!current(cycle))
        return 0;
    if (autoScrollClosing())
        return 1;
    // A frame asked for and not drawn yet is simply not drawn; an erase of
    // a frame not on the page would wipe the text under it.
    gAutoScroll.frameShowPending = false;
    if (!gAutoScroll.frameShown)
        return 1;
    // A repaint already on its way (a new book, say) would be cut down to
    // the frame's erase: make it whole instead, which takes the frame too.
    if (!GetUpdateRect(gApp.view, nullptr, FALSE))
        gAutoScroll.frameErasePending = true;
    InvalidateRect(gApp.view, nullptr, FALSE);
    return 1;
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
