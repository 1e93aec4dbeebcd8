// HalfScreen: the lower half of the page is framed in red, then shifted to
// the top. The tick on the timer thread only sends and sleeps; the frame
// and the page are drawn here on the main thread.
#include "autoscroll/autoscroll.h"

#include "autoscroll/speed.h"
#include "shell/app.h"
#include "shell/settings.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"

namespace {

constexpr int kFrameInset = 3;
constexpr int kFramePen = 2;
constexpr DWORD kFrameShowMs = 1000;
constexpr DWORD kStepsMs = 300;

// Main thread only.
uint32_t halfLines = 0;
int32_t frameTop = 0;
POINT FramePolyline[5] = {};
// Whether FramePolyline is on the screen: an erase of a frame long gone
// would wipe the text under it.
bool frameShown = false;
bool frameShowPending = false;
bool frameErasePending = false;
bool frameAfterRepaint = false;

void fillFramePolyline()
{
    const int32_t width = int32_t(gViewport.viewWidth);
    const int32_t bottom = frameTop + int32_t(halfLines * gViewport.lineHeight);
    FramePolyline[0] = {kFrameInset, frameTop};
    FramePolyline[1] = {width - kFrameInset, frameTop};
    FramePolyline[2] = {width - kFrameInset, bottom};
    FramePolyline[3] = {kFrameInset, bottom};
    FramePolyline[4] = {kFrameInset, frameTop};
}

void drawFrame(HDC dc, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, kFramePen, colour);
    HGDIOBJ previous = SelectObject(dc, pen);
    Polyline(dc, FramePolyline, 5);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void clearFrameFlags()
{
    frameShowPending = false;
    frameErasePending = false;
    frameAfterRepaint = false;
}

// The number of the cycle under way; a new number ends it. The messages
// carry it, so a step sent just before the end is known on arrival. Never
// 0, which marks a message that comes from no cycle.
std::atomic<uint32_t> gHalfCycle{1};
// Wakes the cycle's sleeps when it is ended.
HANDLE gCycleEnded = CreateEventA(nullptr, FALSE, FALSE, nullptr);

// Whether a message belongs to the cycle in force (or to none).
bool current(LPARAM cycle)
{
    return cycle == 0 || uint32_t(cycle) == gHalfCycle;
}

// Whether the main thread took the step: the cycle had not been ended. At
// shutdown it takes every step and does nothing, so the cycle runs out.
bool send(uint32_t cycle, UINT message, WPARAM wParam)
{
    return cycle == gHalfCycle && SendMessageA(gApp.mainWindow, message, wParam, LPARAM(cycle)) != 0;
}

// Timer thread: false as soon as the cycle is ended.
bool pause(uint32_t cycle, DWORD ms)
{
    const DWORD begun = GetTickCount();
    for (;;) {
        if (cycle != gHalfCycle)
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
    return gHalfCycle;
}

void endHalfScreenCycle()
{
    uint32_t next = gHalfCycle + 1;
    if (next == 0)
        next = 1;
    gHalfCycle = next;
    SetEvent(gCycleEnded);
    // A frame asked for and not yet drawn is not drawn any more.
    frameShowPending = false;
    frameAfterRepaint = false;
}

bool halfScreenTick(uint32_t cycle)
{
    // Until the first shift has been taken the guard is this tick's.
    if (!send(cycle, UM_FRAMESHOW, 0) || !pause(cycle, kFrameShowMs))
        return true;
    const uint32_t lines = halfLines;
    if (gOptions.instantHalfShift || lines <= 1) {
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
    frameShowPending = true;
    halfLines = gViewport.visibleLines / 2;
    frameTop = int32_t(halfLines * gViewport.lineHeight) + kTopMargin;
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
    frameAfterRepaint = true;
    gPaintGuard = kGuardStep;
    if (gViewport.lineCount <= uint64_t(gViewport.topLine) + gViewport.visibleLines - 1) {
        haltAutoScroll();
        releasePaintGuard();
        return 1;
    }
    halfLines = gViewport.visibleLines / 2;
    gViewport.firstLineY = kTopMargin;
    gViewport.topLine = gViewport.topLine + uint32_t(lines);
    frameTop -= int32_t(uint32_t(lines) * gViewport.lineHeight);
    fillFramePolyline();
    releasePaintGuard();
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
    frameShowPending = false;
    if (!frameShown)
        return 1;
    // A repaint already on its way (a new book, say) would be cut down to
    // the frame's erase: make it whole instead, which takes the frame too.
    if (!GetUpdateRect(gApp.view, nullptr, FALSE))
        frameErasePending = true;
    InvalidateRect(gApp.view, nullptr, FALSE);
    return 1;
}

bool paintFrameOnly(HWND view)
{
    if (!frameShowPending && !frameErasePending)
        return false;
    PAINTSTRUCT ps;
    BeginPaint(view, &ps);
    if (frameShowPending) {
        drawFrame(gFont.viewDc, RGB(255, 0, 0));
        frameShown = true;
    } else if (frameShown) {
        drawFrame(gFont.viewDc, gFont.backgroundColor);
        frameShown = false;
    }
    EndPaint(view, &ps);
    clearFrameFlags();
    return true;
}

void paintFrameAfterRepaint(HDC dc, const RECT& painted)
{
    if (!frameAfterRepaint) {
        // A repaint of the whole view has drawn the page over the frame.
        if (painted.left <= 0 && painted.top <= 0 && painted.right >= int(gViewport.viewWidth) &&
            painted.bottom >= int(gViewport.viewHeight))
            frameShown = false;
        return;
    }
    drawFrame(dc, RGB(255, 0, 0));
    frameShown = true;
    clearFrameFlags();
}
