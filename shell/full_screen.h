// Full screen: the main window borderless over its whole monitor, the page
// alone on it with a one-line status strip along the bottom, the text a
// centred column; F11 or Esc brings the window back as it was.
#pragma once

#include <windows.h>

#include <cstdint>

// The main window's timer of the status strip and the pointer.
constexpr UINT_PTR kFullScreenTimer = 4;
constexpr DWORD kFullScreenTickMs = 200;
// The pointer hides over the page after this long without moving.
constexpr DWORD kPointerIdleMs = 3000;

struct FullScreenState {
    bool on;
    // The window as it was before: its restored place and whether it was
    // maximised; what a close in full screen saves.
    WINDOWPLACEMENT before;
    bool wasMaximized;
    LONG style;
    LONG viewStyle;
    POINT pointer;        // where the pointer was last seen
    DWORD pointerMovedAt; // GetTickCount then
    bool pointerHidden;
    wchar_t stripText[224]; // what the status strip shows
    COLORREF stripColours[2]; // and in which text and background
};

extern FullScreenState gFullScreen;

// F11, Esc and the pop-up menu's item.
void toggleFullScreen();
void enterFullScreen();
void leaveFullScreen();
// The column the page uses now: gOptions.fullScreenColumn in full screen.
void applyFullScreenColumn();
// After the Settings dialog: a new column is laid out at once.
void fullScreenColumnChanged();
void onFullScreenTimer();
// The strip shows the readouts and the page's colours as they are now.
void refreshStatusStrip();
// WM_SETCURSOR of the main window, asked first for its children: true when
// it set the (hidden) pointer itself.
bool onFullScreenSetCursor();
bool registerStatusStripClass(HINSTANCE instance);
void createStatusStrip(HWND mainWindow);
// After a DPI change in full screen: the strip's height anew, the window
// over the whole monitor again.
void fitFullScreenToMonitor();
