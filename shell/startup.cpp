// Start-up of the program and its message loop.
#include "shell/startup.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <cstring>
#include <cwchar>
#include <iterator>

#include "base/app.h"
#include "base/wait_cursor.h"
#include "res/resource.h"
#include "shell/ctl3d.h"
#include "shell/main_window.h"
#include "shell/settings.h"

namespace {

const wchar_t kMainClassName[] = L"ZorvalineMain";
const wchar_t kSettingsFileName[] = L"\\zorva.cfg";
// The longest settings path, as it has always been (MAX_PATH and more).
constexpr size_t kSettingsPathLimit = 257;

void findExeFolder()
{
    // In UTF-16, so zorva.cfg is found beside an exe in a folder named in any script.
    wchar_t path[sizeof gApp.exeFolderW / sizeof(wchar_t)] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (length == 0 || length >= std::size(path))
        path[0] = L'\0';
    wchar_t* slash = std::wcsrchr(path, L'\\');
    if (slash)
        *slash = L'\0';
    else
        path[0] = L'\0';
    std::wcscpy(gApp.exeFolderW, path);
}

void buildSettingsPath()
{
    // A folder too long for the settings name leaves the path empty, so
    // nothing is read or written anywhere unexpected.
    if (std::wcslen(gApp.exeFolderW) + std::size(kSettingsFileName) > kSettingsPathLimit) {
        gApp.settingsPathW[0] = L'\0';
        return;
    }
    std::wcscpy(gApp.settingsPathW, gApp.exeFolderW);
    std::wcscat(gApp.settingsPathW, kSettingsFileName);
}

void readTimerCapabilities()
{
    TIMECAPS caps = {};
    // Without the timer's word, take the largest period Windows documents.
    gApp.maxTimerPeriod = timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR ? caps.wPeriodMax : 1000000;
}

bool registerMainClass()
{
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = gApp.instance;
    wc.hIcon = LoadIconW(gApp.instance, MAKEINTRESOURCEW(IDI_MAINICON));
    wc.hCursor = systemCursor(IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMainClassName;
    return RegisterClassW(&wc) != 0;
}

} // namespace

// Builds both paths afresh, so calling it again does no harm. It has to run before
// handedToRunningCopy, which gives up on an empty settingsPath.
void findProgramFiles()
{
    findExeFolder();
    buildSettingsPath();
}

bool startUp(HINSTANCE instance)
{
    gApp.instance = instance;
    findProgramFiles();
    readTimerCapabilities();
    InitCommonControls();
    if (!registerMainClass())
        return false;
    registerCtl3d(instance);
    gApp.menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINMENU));
    // The first window's place in 96-DPI units, as the file keeps it.
    const RECT first = rectFromFile(WindowRect{0, 0, 600, 300});
    HWND window = CreateWindowExW(0, kMainClassName, kProgramName, WS_OVERLAPPEDWINDOW | WS_VISIBLE, first.left,
                                  first.top, first.right - first.left, first.bottom - first.top, nullptr, gApp.menu,
                                  instance, nullptr);
    if (!window)
        return false;
    // Maximised first, so the first paint is of the size the window keeps.
    applyStartPlacement();
    UpdateWindow(window);
    gApp.accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    return true;
}

void routeMessage(MSG& msg)
{
    if (gApp.accelerators && TranslateAcceleratorW(gApp.mainWindow, gApp.accelerators, &msg))
        return;
    if (gApp.panel && IsDialogMessageW(gApp.panel, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int runMessageLoop()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        routeMessage(msg);
    return int(msg.wParam);
}
