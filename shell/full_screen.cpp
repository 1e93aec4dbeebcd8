/*
 * Turns the main window into a borderless one covering its monitor and back again, and runs the
 * status strip and the hiding of the pointer meanwhile. Entering records the placement and styles
 * in gFullScreen before changing them, and leaving restores the window from that record. Both do
 * their work between onEnterSizeMove and onExitSizeMove, so the text waits for the final size.
 * While full screen lasts, a timer renews the strip when its text or colours differ and hides a
 * pointer that has stayed still over the page.
 */
#include "shell/full_screen.h"

#include <cwchar>
#include <string>

#include "autoscroll/autoscroll_state.h"
#include "base/app.h"
#include "base/wait_cursor.h"
#include "base/dpi.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/settings.h"
#include "shell/view_menu.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/reading_time.h"
#include "view/resize.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

FullScreenState gFullScreen;

namespace {

const wchar_t kStripClassName[] = L"ZorvalineStrip";
// At 96 DPI, scaled to the window's.
constexpr int kStripPadding = 2;
constexpr int kStripTextX = 5;

const wchar_t* modeName(ScrollMode mode)
{
    switch (mode) {
    case ScrollMode::HalfScreen:
        return L"половина экрана";
    case ScrollMode::Wave:
        return L"волна";
    default:
        return L"плавная";
    }
}

// The readouts of the hidden panel, which every part goes on writing, and
// the readout's tooltip.
void composeStripText(wchar_t* text, size_t size)
{
    wchar_t percent[32] = {};
    GetDlgItemTextW(gApp.panel, IDC_TB_PERCENT, percent, 32);
    const std::wstring left = readingTimeNow();
    if (!gAutoScroll.autoScrollRunning) {
        std::swprintf(text, size, L"%ls    %ls", percent, left.c_str());
        return;
    }
    wchar_t rate[16] = {};
    GetDlgItemTextW(gApp.panel, IDC_TB_RATE, rate, 16);
    std::swprintf(text, size, L"%ls    автопрокрутка: %ls, %ls    %ls", percent, modeName(gAutoScroll.scrollMode), rate,
                  left.c_str());
}

void refreshStrip()
{
    wchar_t text[96] = {};
    composeStripText(text, 96);
    // The page's colours change with N and the colour commands.
    COLORREF* colours = gFullScreen.stripColours;
    // The timer comes here five times a second; an unchanged strip is not painted again, which
    // would make it flicker.
    if (std::wcscmp(text, gFullScreen.stripText) == 0 && colours[0] == gFont.textColor &&
        colours[1] == gFont.backgroundColor)
        return;
    std::wcscpy(gFullScreen.stripText, text);
    colours[0] = gFont.textColor;
    colours[1] = gFont.backgroundColor;
    InvalidateRect(gResize.statusStrip, nullptr, TRUE);
}

void paintStrip(HWND strip)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(strip, &ps);
    RECT client = {};
    GetClientRect(strip, &client);
    HBRUSH brush = CreateSolidBrush(gFont.backgroundColor);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, gFont.textColor);
    TextOutW(dc, scaled(kStripTextX), scaled(kStripPadding), gFullScreen.stripText,
             int(std::wcslen(gFullScreen.stripText)));
    SelectObject(dc, previous);
    EndPaint(strip, &ps);
}

LRESULT CALLBACK StripWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        paintStrip(window);
        return 0;
    }
    // paintStrip fills the whole client area itself, so erasing first would only add a flash.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Measures the same stock font that paintStrip draws with; the two must stay alike or the line is
// cut. At 96 DPI a text height of 13 gives 13 + 2 * 2 = 17.
int stripHeight()
{
    HDC dc = GetDC(gResize.statusStrip);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(gResize.statusStrip, dc);
    return int(metrics.tmHeight) + 2 * scaled(kStripPadding);
}

RECT monitorRect()
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(gApp.mainWindow, MONITOR_DEFAULTTONEAREST), &info);
    // The whole monitor, not its work area, so the window covers the taskbar's place too.
    return info.rcMonitor;
}

// Also starts the idle time anew. The arrow is set only if the pointer was hidden, so another
// cursor shape in use is left alone.
void showPointer()
{
    GetCursorPos(&gFullScreen.pointer);
    gFullScreen.pointerMovedAt = GetTickCount();
    if (gFullScreen.pointerHidden) {
        gFullScreen.pointerHidden = false;
        SetCursor(systemCursor(IDC_ARROW));
    }
}

bool pointerOverPage()
{
    POINT at = {};
    GetCursorPos(&at);
    // False when another window, such as a dialog, lies over the page at that point, so the
    // pointer stays visible there.
    return WindowFromPoint(at) == gApp.view;
}

} // namespace

bool registerStatusStripClass(HINSTANCE instance)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StripWndProc;
    wc.hInstance = instance;
    wc.hCursor = systemCursor(IDC_ARROW);
    wc.lpszClassName = kStripClassName;
    return RegisterClassW(&wc) != 0;
}

// Made without WS_VISIBLE and without a size; enterFullScreen shows it.
void createStatusStrip(HWND mainWindow)
{
    gResize.statusStrip = CreateWindowExW(0, kStripClassName, L"", WS_CHILD, 0, 0, 0, 0, mainWindow, nullptr,
                                          gApp.instance, nullptr);
}

void applyFullScreenColumn()
{
    const uint8_t column = gOptions.fullScreenColumn;
    // Zero means no column, both outside full screen and when the whole width is chosen.
    gViewport.columnLetters = gFullScreen.on && column != kWholeWidth ? column : 0;
}

void refreshStatusStrip()
{
    if (gFullScreen.on)
        refreshStrip();
}

void fullScreenColumnChanged()
{
    const uint32_t before = gViewport.columnLetters;
    applyFullScreenColumn();
    // Outside full screen both values are 0, so a changed setting costs no new layout until full
    // screen is entered.
    if (gViewport.columnLetters == before || !gViewport.documentShown)
        return;
    {
        MainThreadPaintHold hold;
        gViewport.firstLineY = topMargin();
        relayout();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
}

void enterFullScreen()
{
    if (gFullScreen.on || !gApp.mainWindow)
        return;
    // GetWindowPlacement needs the length filled in beforehand.
    gFullScreen.before.length = sizeof gFullScreen.before;
    GetWindowPlacement(gApp.mainWindow, &gFullScreen.before);
    gFullScreen.wasMaximized = gFullScreen.before.showCmd == SW_SHOWMAXIMIZED || IsZoomed(gApp.mainWindow);
    gFullScreen.style = GetWindowLongW(gApp.mainWindow, GWL_STYLE);
    gFullScreen.viewStyle = GetWindowLongW(gApp.view, GWL_STYLE);
    const RECT screen = monitorRect();

    // The layout waits for the window's last size, as during a frame drag,
    // with the reading line on top meanwhile.
    onEnterSizeMove();
    gFullScreen.on = true;
    gResize.fullScreen = true;
    applyFullScreenColumn();
    // An emptied text makes the refresh below see a difference and write the strip anew, even if
    // it would read as it did last time.
    gFullScreen.stripText[0] = 0;
    gResize.stripHeight = stripHeight();
    refreshStrip();
    ShowWindow(gApp.panel, SW_HIDE);
    ShowWindow(gApp.scrollBar, SW_HIDE);
    ShowWindow(gResize.statusStrip, SW_SHOWNA);
    SetWindowLongW(gApp.view, GWL_STYLE, gFullScreen.viewStyle & ~WS_BORDER);
    // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it work out
    // the frame again.
    SetWindowPos(gApp.view, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SetMenu(gApp.mainWindow, nullptr);
    // WS_OVERLAPPEDWINDOW holds the caption, the sizing frame and the title buttons. WS_MAXIMIZE
    // goes as well, so that the window takes the rectangle given below as an ordinary one.
    SetWindowLongW(gApp.mainWindow, GWL_STYLE,
                   (gFullScreen.style & ~(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE)) | WS_POPUP | WS_VISIBLE);
    SetWindowPos(gApp.mainWindow, HWND_NOTOPMOST, screen.left, screen.top, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    onExitSizeMove();
    showPointer();
    SetTimer(gApp.mainWindow, kFullScreenTimer, kFullScreenTickMs, nullptr);
    showViewMarks();
}

void leaveFullScreen()
{
    if (!gFullScreen.on)
        return;
    KillTimer(gApp.mainWindow, kFullScreenTimer);
    // Comes before `on` is cleared: after that the timer and the WM_SETCURSOR handler return at
    // once, and pointerHidden would stay set.
    showPointer();
    onEnterSizeMove();
    gFullScreen.on = false;
    gResize.fullScreen = false;
    applyFullScreenColumn();
    ShowWindow(gResize.statusStrip, SW_HIDE);
    SetWindowLongW(gApp.view, GWL_STYLE, gFullScreen.viewStyle);
    SetWindowPos(gApp.view, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // The maximised bit is left out because SetWindowPlacement below maximises the window itself,
    // from the recorded showCmd.
    SetWindowLongW(gApp.mainWindow, GWL_STYLE, gFullScreen.style & ~WS_MAXIMIZE);
    SetMenu(gApp.mainWindow, gApp.menu);
    ShowWindow(gApp.panel, SW_SHOWNA);
    ShowWindow(gApp.scrollBar, SW_SHOWNA);
    // The placement gives back the restored place and the maximised state.
    SetWindowPlacement(gApp.mainWindow, &gFullScreen.before);
    SetWindowPos(gApp.mainWindow, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    onExitSizeMove();
    showViewMarks();
}

void toggleFullScreen()
{
    if (gFullScreen.on)
        leaveFullScreen();
    else
        enterFullScreen();
}

void onFullScreenTimer()
{
    if (!gFullScreen.on)
        return;
    refreshStrip();
    POINT at = {};
    GetCursorPos(&at);
    if (at.x != gFullScreen.pointer.x || at.y != gFullScreen.pointer.y) {
        showPointer();
        return;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000B00
    // it is 0xC00, or 3072 ms, which is past the limit of 3000.
    if (!gFullScreen.pointerHidden && GetTickCount() - gFullScreen.pointerMovedAt >= kPointerIdleMs &&
        pointerOverPage()) {
        gFullScreen.pointerHidden = true;
        SetCursor(nullptr);
    }
}

bool onFullScreenSetCursor()
{
    if (!gFullScreen.on)
        return false;
    POINT at = {};
    GetCursorPos(&at);
    // A move is noticed here at once, without waiting up to 200 ms for the next tick.
    if (at.x != gFullScreen.pointer.x || at.y != gFullScreen.pointer.y)
        showPointer();
    if (!gFullScreen.pointerHidden || !pointerOverPage())
        return false;
    SetCursor(nullptr);
    // True stops WndProc from passing the message on to DefWindowProcW, which could bring a cursor
    // back over the page.
    return true;
}

void fitFullScreenToMonitor()
{
    if (!gFullScreen.on)
        return;
    // Measured before the window is resized, so that the WM_SIZE sent from within SetWindowPos
    // finds the new height.
    gResize.stripHeight = stripHeight();
    const RECT screen = monitorRect();
    SetWindowPos(gApp.mainWindow, nullptr, screen.left, screen.top, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
