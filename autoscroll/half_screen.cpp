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

void shift(uint32_t lines)
{
    SendMessageA(gApp.mainWindow, UM_HALFSHIFT, lines, 0);
}

} // namespace

void halfScreenTick()
{
    SendMessageA(gApp.mainWindow, UM_FRAMESHOW, 0, 0);
    Sleep(kFrameShowMs);
    const uint32_t lines = halfLines;
    if (gOptions.instantHalfShift || lines <= 1) {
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
    frameShowPending = true;
    halfLines = gViewport.visibleLines / 2;
    frameTop = int32_t(halfLines * gViewport.lineHeight) + kTopMargin;
    fillFramePolyline();
    InvalidateRect(gApp.view, nullptr, FALSE);
}

void onHalfShift(WPARAM lines)
{
    if (autoScrollClosing())
        return;
    frameAfterRepaint = true;
    gPaintGuard = kGuardStep;
    if (gViewport.lineCount <= uint64_t(gViewport.topLine) + gViewport.visibleLines - 1) {
        haltAutoScroll();
        releasePaintGuard();
        return;
    }
    halfLines = gViewport.visibleLines / 2;
    gViewport.firstLineY = kTopMargin;
    gViewport.topLine = gViewport.topLine + uint32_t(lines);
    frameTop -= int32_t(uint32_t(lines) * gViewport.lineHeight);
    fillFramePolyline();
    releasePaintGuard();
    refreshView();
}

void onFrameHide()
{
    if (autoScrollClosing())
        return;
    frameErasePending = true;
    InvalidateRect(gApp.view, nullptr, FALSE);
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
