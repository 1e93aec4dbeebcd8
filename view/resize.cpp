#include "view/resize.h"

#include "base/app.h"
#include "base/dpi.h"
#include "base/message_box.h"
#include "base/modal_turn.h"
#include "res/resource.h"
#include "view/document.h"
#include "view/paint_guard.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

ResizeState gResize;

namespace {

// At 96 DPI; the scroll bar keeps its width whatever the system metric says.
constexpr int kDesignPanelHeight = 32;
constexpr int kDesignScrollBarWidth = 20;

void placeChildren(int width, int height)
{
    if (gResize.fullScreen) {
        const int page = height > gResize.stripHeight ? height - gResize.stripHeight : 0;
        MoveWindow(gApp.view, 0, 0, width, page, TRUE);
        MoveWindow(gResize.statusStrip, 0, page, width, height - page, TRUE);
        return;
    }
    const int panel = scaled(kDesignPanelHeight);
    const int bar = scaled(kDesignScrollBarWidth);
    // A window smaller than the panel and the scroll bar gives empty children.
    const int below = height > panel ? height - panel : 0;
    const int left = width > bar ? width - bar : 0;
    MoveWindow(gApp.panel, 0, 0, width, panel, TRUE);
    MoveWindow(gApp.view, 0, panel, left, below, TRUE);
    MoveWindow(gApp.scrollBar, width - bar, panel, bar, below, TRUE);
}

bool laidOutForView()
{
    readViewSize();
    return gViewport.tableWidth == layoutWidth();
}

void tellOfFailure()
{
    if (!gResize.failureShown)
        PostMessageW(gApp.mainWindow, UM_LAYOUTFAILED, 0, 0);
}

// Under the paint guard, with the reading line on top whatever comes.
bool layOutAgain()
{
    gViewport.firstLineY = topMargin();
    return relayout();
}

void layOutDuringDrag()
{
    gResize.lastLayoutTick = GetTickCount();
    {
        MainThreadPaintHold hold;
        // A failure here is told of once the drag ends, if its last width fails too.
        layOutAgain();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
}

// A small book follows the frame, at most once per kDragLayoutMs; when the
// frame comes to rest sooner, the timer lays out its last width.
void followDrag()
{
    if (gDocument.length > kLiveLayoutBytes || gResize.timerSet)
        return;
    const DWORD since = GetTickCount() - gResize.lastLayoutTick;
    if (since >= kDragLayoutMs) {
        layOutDuringDrag();
        return;
    }
    if (SetTimer(gApp.mainWindow, kDragLayoutTimer, kDragLayoutMs - since, nullptr))
        gResize.timerSet = true;
}

void stopDragTimer()
{
    if (gResize.timerSet)
        KillTimer(gApp.mainWindow, kDragLayoutTimer);
    gResize.timerSet = false;
}

} // namespace

int panelHeight()
{
    return scaled(kDesignPanelHeight);
}

int scrollBarWidth()
{
    return scaled(kDesignScrollBarWidth);
}

void applyViewDpi()
{
    gViewport.topMargin = scaled(kTopMargin);
    gViewport.sideMargins = uint32_t(scaled(int(kSideMargins)));
}

void placeChildrenAgain()
{
    RECT client = {};
    GetClientRect(gApp.mainWindow, &client);
    placeChildren(client.right, client.bottom);
}

void onMainWindowSize(WPARAM kind, LPARAM lParam)
{
    // The children keep their places while the window is minimised, so the
    // book keeps its layout and a restore to the same size costs nothing.
    if (kind == SIZE_MINIMIZED)
        return;
    bool failed = false;
    {
        MainThreadPaintHold hold;
        placeChildren(LOWORD(lParam), HIWORD(lParam));
        if (!gViewport.documentShown)
            return;
        if (laidOutForView() || gResize.dragging || gResize.layoutHeld) {
            gViewport.firstLineY = topMargin();
            placeReadingPosition();
        } else {
            failed = !layOutAgain();
        }
    }
    if (failed)
        tellOfFailure();
    else if (gResize.dragging && !laidOutForView())
        followDrag();
}

void onEnterSizeMove()
{
    gResize.dragging = true;
    gResize.lastLayoutTick = GetTickCount() - kDragLayoutMs;
}

void onExitSizeMove()
{
    gResize.dragging = false;
    stopDragTimer();
    if (!gViewport.documentShown || laidOutForView())
        return;
    bool failed = false;
    {
        MainThreadPaintHold hold;
        failed = !layOutAgain();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    if (failed)
        tellOfFailure();
}

void onDragLayoutTimer()
{
    stopDragTimer();
    if (gResize.dragging && gViewport.documentShown && !laidOutForView())
        layOutDuringDrag();
}

void onLayoutFailed()
{
    if (gResize.failureShown)
        return;
    // Its modal loop would let a book open or a dialog come under it; while
    // another dialog is up the message waits for that one to end.
    const ModalTurn turn;
    if (!turn.granted()) {
        gResize.failureOwed = true;
        return;
    }
    gResize.failureOwed = false;
    gResize.failureShown = true;
    wchar_t text[128] = {};
    LoadStringW(gApp.instance, IDS_LAYOUT_MEMORY, text, 128);
    messageBox(gApp.mainWindow, text, kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

void tellOwedLayoutFailure()
{
    if (gResize.failureOwed)
        onLayoutFailed();
}

void forgetLayoutFailure()
{
    gResize.failureShown = false;
    gResize.failureOwed = false;
}
