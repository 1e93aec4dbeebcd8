// Resizing the main window: where its children go, and when the book is
// laid out again. Only a new layout width lays out; while the window is
// minimised nothing is; during a frame drag a big book keeps the layout it
// has until the drag ends.
#pragma once

#include <windows.h>

#include <cstdint>

// Posted when a layout for a new width got no memory; its handler shows the
// message once per book.
constexpr UINT UM_LAYOUTFAILED = WM_USER + 21;
// The main window's timer that lays a small book out while a drag rests.
constexpr UINT_PTR kDragLayoutTimer = 1;

// A book up to this size is laid out again while the frame is dragged; a
// bigger one only at the end. Measured under Wine, a drag kept a move
// waiting at most 28 ms with a 4 MB book laid out live, 60 ms with 8 MB and
// 98 ms with 16 MB: this leaves room for a machine a few times slower to
// answer every move within 100 ms.
constexpr uint32_t kLiveLayoutBytes = 4u << 20;
// The least time between two layouts during a drag.
constexpr DWORD kDragLayoutMs = 150;

struct ResizeState {
    bool dragging;            // between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE
    // The caller lays the text out itself once the window has its new size
    // (a DPI change: a new font and a new width, one layout for both).
    bool layoutHeld;
    bool timerSet;            // kDragLayoutTimer runs
    DWORD lastLayoutTick;     // GetTickCount of the drag's last layout
    bool failureShown;        // the message was shown for the book on screen
    bool failureOwed;         // it came while another dialog was up
    // Full screen: the page over the whole window but for the status strip
    // along its bottom; the panel and the scroll bar are hidden.
    bool fullScreen;
    HWND statusStrip;
    int stripHeight;
};

extern ResizeState gResize;

// The panel's height and the scroll bar's width at the window's DPI.
int panelHeight();
int scrollBarWidth();
// The view's margins taken anew from gApp.dpi; the caller makes the font
// anew and lays the text out.
void applyViewDpi();
// The children put where the main window's client area wants them.
void placeChildrenAgain();

void onMainWindowSize(WPARAM kind, LPARAM lParam);
void onEnterSizeMove();
void onExitSizeMove();
void onDragLayoutTimer();
void onLayoutFailed();
// A modal turn has ended: the message that waited for it comes now.
void tellOwedLayoutFailure();
// Another book is on screen: a failed layout may tell of it once again.
void forgetLayoutFailure();
