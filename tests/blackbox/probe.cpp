// What a black-box script cannot see from X: the system's mouse metrics and
// the Win32 view of a window, asked of Wine itself.
//
//   zorva_probe metrics        "doubleclick MS CX CY frame F caption C
//                              button B" (GetDoubleClickTime, SM_CXDOUBLECLK,
//                              SM_CYDOUBLECLK, SM_CXSIZEFRAME, SM_CYCAPTION,
//                              SM_CXSIZE)
//   zorva_probe client TITLE   "window X Y W H client X Y W H" in screen
//                              pixels for the top-level window titled TITLE
//   zorva_probe focus          the text of the control with the keyboard
//                              focus in the foreground window's thread
//                              (raw bytes)
//   zorva_probe foreground     "X Y TITLE" of the foreground window
//   zorva_probe module TITLE DLL  the full path of DLL as loaded in the
//                              process of the window titled TITLE
//
// Exits 1 when there is no such window.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

namespace {

int printMetrics()
{
    std::printf("doubleclick %u %d %d frame %d caption %d button %d\n", GetDoubleClickTime(),
                GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK),
                GetSystemMetrics(SM_CXSIZEFRAME), GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CXSIZE));
    return 0;
}

int printClient(HWND window)
{
    RECT frame = {};
    RECT client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("window %ld %ld %ld %ld client %ld %ld %ld %ld\n", frame.left, frame.top,
                frame.right - frame.left, frame.bottom - frame.top, origin.x, origin.y, client.right,
                client.bottom);
    return 0;
}

int printFocusText()
{
    HWND window = GetForegroundWindow();
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
        return 1;
    // WM_GETTEXT, unlike GetWindowTextA, reaches a control of another process.
    char text[1024] = {};
    SendMessageA(info.hwndFocus, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    std::fwrite(text, 1, std::strlen(text), stdout);
    return 0;
}

int printModulePath(HWND window, const char* dll)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int status = 1;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szModule, dll) == 0) {
            std::printf("%s\n", entry.szExePath);
            status = 0;
            break;
        }
    }
    CloseHandle(snapshot);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "metrics") == 0)
        return printMetrics();
    if (argc == 2 && std::strcmp(argv[1], "focus") == 0)
        return printFocusText();
    if (argc == 2 && std::strcmp(argv[1], "foreground") == 0) {
        HWND window = GetForegroundWindow();
        char title[512] = {};
        RECT frame = {};
        GetWindowTextA(window, title, sizeof title);
        GetWindowRect(window, &frame);
        std::printf("%ld %ld %s", frame.left, frame.top, title);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "client") == 0) {
        HWND window = FindWindowA(nullptr, argv[2]);
        if (!window || !IsWindowVisible(window))
            return 1;
        return printClient(window);
    }
    if (argc == 4 && std::strcmp(argv[1], "module") == 0) {
        HWND window = FindWindowA(nullptr, argv[2]);
        return window ? printModulePath(window, argv[3]) : 1;
    }
    std::printf("usage: zorva_probe metrics | client TITLE | focus | foreground | module TITLE DLL\n");
    return 2;
}
