// Start-up of the program and its message loop.
#include "shell/startup.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <cstring>

#include "base/app.h"
#include "res/resource.h"
#include "shell/ctl3d.h"
#include "shell/main_window.h"
#include "shell/settings.h"

namespace {

const char kMainClassName[] = "ZorvalineMain";
const char kSettingsFileName[] = "\\zorva.cfg";

void findExeFolder()
{
    char path[260] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    path[sizeof path - 1] = '\0';
    char* slash = std::strrchr(path, '\\');
    if (slash)
        *slash = '\0';
    else
        path[0] = '\0';
    std::strcpy(gApp.exeFolder, path);
}

void buildSettingsPath()
{
    // A folder too long for the settings name leaves the path empty, so
    // nothing is read or written anywhere unexpected.
    if (std::strlen(gApp.exeFolder) + sizeof kSettingsFileName > sizeof gApp.settingsPath) {
        gApp.settingsPath[0] = '\0';
        return;
    }
    std::strcpy(gApp.settingsPath, gApp.exeFolder);
    std::strcat(gApp.settingsPath, kSettingsFileName);
}

void readTimerCapabilities()
{
    TIMECAPS caps = {};
    // Without the timer's word, take the largest period Windows documents.
    gApp.maxTimerPeriod = timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR ? caps.wPeriodMax : 1000000;
}

bool registerMainClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = gApp.instance;
    wc.hIcon = LoadIconA(gApp.instance, MAKEINTRESOURCEA(IDI_MAINICON));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMainClassName;
    return RegisterClassA(&wc) != 0;
}

} // namespace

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
    gApp.menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAINMENU));
    // The first window's place in 96-DPI units, as the file keeps it.
    const RECT first = rectFromFile(WindowRect{0, 0, 600, 300});
    HWND window = CreateWindowExA(0, kMainClassName, kProgramName, WS_OVERLAPPEDWINDOW | WS_VISIBLE, first.left,
                                  first.top, first.right - first.left, first.bottom - first.top, nullptr, gApp.menu,
                                  instance, nullptr);
    if (!window)
        return false;
    // Maximised first, so the first paint is of the size the window keeps.
    applyStartPlacement();
    UpdateWindow(window);
    gApp.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    return true;
}

void routeMessage(MSG& msg)
{
    if (gApp.accelerators && TranslateAcceleratorA(gApp.mainWindow, gApp.accelerators, &msg))
        return;
    if (gApp.panel && IsDialogMessageA(gApp.panel, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

int runMessageLoop()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        routeMessage(msg);
    return int(msg.wParam);
}
