/*
 * Shows a message box and moves it over the main window before it is drawn. MessageBox returns
 * only after the box is closed, so a CBT hook on this thread catches the box's activation, removes
 * itself and moves the window. gBoxHook links the two: it is set before the box opens and cleared
 * by whichever comes first, the hook or the end of the call.
 */
#include "base/message_box.h"

#include "base/app.h"

namespace {

// Set for the one box being opened on this thread; message boxes come one
// at a time (base/modal_turn.h).
HHOOK gBoxHook = nullptr;

void centreOnMainWindow(HWND box)
{
    RECT frame = {};
    RECT own = {};
    if (!GetWindowRect(gApp.mainWindow, &frame) || !GetWindowRect(box, &own))
        return;
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = (frame.left + frame.right - width) / 2;
    int y = (frame.top + frame.bottom - height) / 2;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(gApp.mainWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        x = x + width > work.right ? work.right - width : x;
        y = y + height > work.bottom ? work.bottom - height : y;
        // Left and top are checked last, so a box larger than the work area keeps its top-left
        // corner in view.
        x = x < work.left ? work.left : x;
        y = y < work.top ? work.top : y;
    }
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box is activated once it has its size and before it is first drawn.
LRESULT CALLBACK boxHook(int code, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hook = gBoxHook;
    // "#32770" is the window class of dialogs and message boxes. Eight bytes hold seven
    // characters, so a longer name cut short cannot match its six.
    char cls[8] = {};
    if (code == HCBT_ACTIVATE && GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls) &&
        lstrcmpA(cls, "#32770") == 0) {
        // The hook goes before the box is moved, so a later activation does not centre it again
        // after the user has dragged it.
        gBoxHook = nullptr;
        UnhookWindowsHookEx(hook);
        centreOnMainWindow(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

} // namespace

namespace {

template <typename Show>
int centredBox(Show show)
{
    const HWND main = gApp.mainWindow;
    if (main && IsWindowVisible(main) && !IsIconic(main) && !gBoxHook)
        gBoxHook = SetWindowsHookExA(WH_CBT, boxHook, nullptr, GetCurrentThreadId());
    const int answer = show();
    // Still set when no box was activated, for example because it could not be opened; left in
    // place, the hook would move the next dialog of this thread.
    if (gBoxHook) {
        UnhookWindowsHookEx(gBoxHook);
        gBoxHook = nullptr;
    }
    return answer;
}

} // namespace

int messageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return centredBox([&] { return MessageBoxA(owner, text, caption, type); });
}

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    return centredBox([&] { return MessageBoxW(owner, text, caption, type); });
}
