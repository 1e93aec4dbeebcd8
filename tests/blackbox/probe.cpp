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
//   zorva_probe answer TITLE MS  "answered N ms" when the window's thread
//                              handles a WM_NULL within MS milliseconds,
//                              else "no answer within MS ms" and exit 1
//   zorva_probe show TITLE minimize|restore|maximize  ShowWindowAsync on
//                              it (SW_MAXIMIZE is what the caption's
//                              maximise button does)
//   zorva_probe placement TITLE  "show S work L T R B": its show command
//                              (GetWindowPlacement) and the work area of
//                              its monitor (Wine gives another process the
//                              window's rectangle as the restored one, so
//                              that is left out)
//   zorva_probe size TITLE W H sizes the window to W x H without waiting
//                              for its thread
//   zorva_probe reader TITLE   "iconic I scroll POS MAX PAGE percent TEXT"
//                              of the reader's window: whether it is
//                              minimised, its scroll bar, its readout
//   zorva_probe watch TITLE STOP MARK  sends WM_NULL every 20 ms until the
//                              file STOP exists and prints "answers N
//                              longest D ms before MARK, A ms after": the
//                              longest waits for the sends that started
//                              before the file MARK existed, and after
//   zorva_probe close TITLE    posts WM_CLOSE to it (a full-screen window
//                              has no close box to click)
//   zorva_probe items TITLE ID "items N": how many entries the list box
//                              ID of the window (a dialog) titled TITLE holds
//   zorva_probe texts TITLE    its title, then the text of each child
//                              window, one a line
//   zorva_probe codepage       "ansi A oem O" (GetACP, GetOEMCP)
//
// Texts are read with the wide calls and printed in Windows-1251, and TITLE
// is taken from the wide command line, whatever the locale. Exits 1 when
// there is no such window.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "res/resource.h"

namespace {

void printCp1251(const wchar_t* text)
{
    char bytes[2048] = {};
    WideCharToMultiByte(1251, 0, text, -1, bytes, sizeof bytes - 1, nullptr, nullptr);
    std::fwrite(bytes, 1, std::strlen(bytes), stdout);
}

// The window titled by argument `index`, read from the wide command line:
// the narrow one holds only what the ANSI code page can spell.
HWND windowTitled(int index)
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    HWND window = args && index < count ? FindWindowW(nullptr, args[index]) : nullptr;
    LocalFree(args);
    return window;
}

BOOL CALLBACK printChildText(HWND child, LPARAM)
{
    wchar_t text[1024] = {};
    SendMessageW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    printCp1251(text);
    std::fputc('\n', stdout);
    return TRUE;
}

int printTexts(HWND window)
{
    wchar_t title[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(title));
    printCp1251(title);
    std::fputc('\n', stdout);
    EnumChildWindows(window, printChildText, 0);
    return 0;
}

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

int printPlacement(HWND window)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return 1;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return 1;
    const RECT& work = monitor.rcWork;
    std::printf("show %u work %ld %ld %ld %ld\n", placement.showCmd, work.left, work.top, work.right, work.bottom);
    return 0;
}

int printFocusText()
{
    HWND window = GetForegroundWindow();
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
        return 1;
    // WM_GETTEXT, unlike GetWindowText, reaches a control of another process.
    wchar_t text[1024] = {};
    SendMessageW(info.hwndFocus, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    printCp1251(text);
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

double nowMs()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

bool fileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// How long the window's thread took to handle a WM_NULL; negative when it
// did not within `limitMs`.
double answerTime(HWND window, UINT limitMs)
{
    DWORD_PTR result = 0;
    const double t0 = nowMs();
    if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &result))
        return -1;
    return nowMs() - t0;
}

int printAnswer(HWND window, UINT limitMs)
{
    const double ms = answerTime(window, limitMs);
    if (ms < 0) {
        std::printf("no answer within %u ms\n", limitMs);
        return 1;
    }
    std::printf("answered %.0f ms\n", ms);
    return 0;
}

int printReader(HWND window)
{
    // Messages with pointers are carried across processes for these
    // controls, but a busy reader must not hang the probe.
    HWND bar = FindWindowExA(window, nullptr, "ScrollBar", nullptr);
    HWND panel = FindWindowExA(window, nullptr, "#32770", nullptr);
    HWND percent = panel ? GetDlgItem(panel, IDC_TB_PERCENT) : nullptr;
    if (!bar || !percent)
        return 1;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    DWORD_PTR result = 0;
    char text[32] = {};
    if (!SendMessageTimeoutA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info), SMTO_NORMAL, 1000, &result) ||
        !SendMessageTimeoutA(percent, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000,
                             &result))
        return 1;
    std::printf("iconic %d scroll %d %d %u percent %s\n", IsIconic(window) ? 1 : 0, info.nPos, info.nMax, info.nPage,
                text);
    return 0;
}

int watch(HWND window, const char* stop, const char* mark)
{
    double before = 0;
    double after = 0;
    unsigned answers = 0;
    while (!fileExists(stop)) {
        const bool marked = fileExists(mark);
        const double t0 = nowMs();
        const double ms = answerTime(window, 60000);
        if (ms < 0)
            return 1;
        ++answers;
        double& longest = marked ? after : before;
        if (ms > longest)
            longest = ms;
        const double spent = nowMs() - t0;
        if (spent < 20)
            Sleep(DWORD(20 - spent));
    }
    std::printf("answers %u longest %.0f ms before the mark, %.0f ms after\n", answers, before, after);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "metrics") == 0)
        return printMetrics();
    if (argc == 2 && std::strcmp(argv[1], "focus") == 0)
        return printFocusText();
    if (argc == 2 && std::strcmp(argv[1], "codepage") == 0) {
        std::printf("ansi %u oem %u", GetACP(), GetOEMCP());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "foreground") == 0) {
        HWND window = GetForegroundWindow();
        wchar_t title[512] = {};
        RECT frame = {};
        GetWindowTextW(window, title, 512);
        GetWindowRect(window, &frame);
        std::printf("%ld %ld ", frame.left, frame.top);
        std::fflush(stdout);
        printCp1251(title);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "client") == 0) {
        HWND window = windowTitled(2);
        if (!window || !IsWindowVisible(window))
            return 1;
        return printClient(window);
    }
    if (argc == 4 && std::strcmp(argv[1], "module") == 0) {
        HWND window = windowTitled(2);
        return window ? printModulePath(window, argv[3]) : 1;
    }
    if (argc >= 3 && argc <= 5) {
        HWND window = windowTitled(2);
        if (!window)
            return 1;
        if (argc == 4 && std::strcmp(argv[1], "answer") == 0)
            return printAnswer(window, UINT(std::strtoul(argv[3], nullptr, 10)));
        if (argc == 4 && std::strcmp(argv[1], "show") == 0) {
            const int command = std::strcmp(argv[3], "minimize") == 0   ? SW_MINIMIZE
                                : std::strcmp(argv[3], "maximize") == 0 ? SW_MAXIMIZE
                                                                        : SW_RESTORE;
            // Its result is the window's visibility before, not success.
            ShowWindowAsync(window, command);
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "placement") == 0)
            return printPlacement(window);
        if (argc == 5 && std::strcmp(argv[1], "size") == 0) {
            const int w = std::atoi(argv[3]);
            const int h = std::atoi(argv[4]);
            return SetWindowPos(window, nullptr, 0, 0, w, h,
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS)
                       ? 0
                       : 1;
        }
        if (argc == 3 && std::strcmp(argv[1], "reader") == 0)
            return printReader(window);
        // As the caption's close box would, for a window without a caption.
        if (argc == 3 && std::strcmp(argv[1], "close") == 0)
            return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
        if (argc == 4 && std::strcmp(argv[1], "items") == 0) {
            HWND list = GetDlgItem(window, std::atoi(argv[3]));
            if (!list)
                return 1;
            std::printf("items %ld\n", long(SendMessageA(list, LB_GETCOUNT, 0, 0)));
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "texts") == 0)
            return printTexts(window);
        if (argc == 5 && std::strcmp(argv[1], "watch") == 0)
            return watch(window, argv[3], argv[4]);
    }
    std::printf("usage: zorva_probe metrics | client TITLE | focus | foreground | module TITLE DLL |\n"
                "  answer TITLE MS | show TITLE minimize|restore|maximize | placement TITLE |\n"
                "  size TITLE W H | reader TITLE | watch TITLE STOP MARK | close TITLE | items TITLE ID |\n"
                "  texts TITLE | codepage\n");
    return 2;
}
