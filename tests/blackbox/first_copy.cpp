// The running copy of the reader as a later start meets it: holds the copy
// mutex of the reader's settings file, with no window, or with a main
// window marked as the reader marks its own that is busy for a long while.
//
//   zorva_first_copy FOLDER MODE RELEASE
//
// FOLDER is the reader's exe folder (its settings file FOLDER\zorva.cfg).
//   nowindow  holds the mutex until the file RELEASE exists, then lets it go
//   busy      a marked window too, which takes no message until RELEASE
//             exists; then it answers, prints "book PATH" for the book a
//             later copy hands over, and ends
//   dies      as busy, but when RELEASE exists the process ends at once,
//             the mutex still held and the message unanswered
//
// Prints "held" once the mutex (and the window) are up; when busy, "hung"
// once Windows takes the window as hung (no message taken for 5 s) and
// "waiting" once a message sent by another thread waits for it. Exits 1
// when the mutex exists already.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The reader's own names: its window class, the property on its main
// window, and the mutex named after its settings file.
const char kWindowClass[] = "ZorvalineMain";
const char kSettingsProperty[] = "ZorvalineSettings";
constexpr ULONG_PTR kOpenBookData = 0x5A4F4F50;
constexpr ULONG_PTR kOpenBookText = 0x5A4F4F57; // the path in UTF-16

bool gHanded = false;

DWORD settingsKey(const char* folder)
{
    char path[MAX_PATH] = {};
    char full[MAX_PATH + 1] = {};
    wsprintfA(path, "%s\\zorva.cfg", folder);
    GetFullPathNameA(path, sizeof full, full, nullptr);
    CharUpperA(full);
    DWORD hash = 2166136261u;
    for (const char* c = full; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash | 1;
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data->cbData)
            return FALSE;
        if (data->dwData == kOpenBookText) {
            char path[4 * MAX_PATH] = {};
            WideCharToMultiByte(CP_ACP, 0, static_cast<const wchar_t*>(data->lpData), -1, path, sizeof path - 1,
                                nullptr, nullptr);
            std::printf("book %s\n", path);
        } else if (data->dwData == kOpenBookData) {
            std::printf("book %.*s\n", int(data->cbData - 1), static_cast<const char*>(data->lpData));
        } else {
            return FALSE;
        }
        std::fflush(stdout);
        gHanded = true;
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeMarkedWindow(DWORD key)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, kWindowClass, "first copy", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 650, 400, 300,
                                  200, nullptr, nullptr, wc.hInstance, nullptr);
    if (window)
        SetPropA(window, kSettingsProperty, reinterpret_cast<HANDLE>(ULONG_PTR(key)));
    return window;
}

// Busy as with a long open: no message taken until RELEASE exists.
void stayBusy(HWND window, const char* release)
{
    bool hung = false;
    bool waiting = false;
    while (!exists(release)) {
        Sleep(50);
        if (!hung && IsHungAppWindow(window)) {
            hung = true;
            say("hung");
        }
        // The high word: what is in the queue now, nothing taken from it.
        if (!waiting && (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
            waiting = true;
            say("waiting");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        say("usage: zorva_first_copy FOLDER nowindow|busy|dies RELEASE");
        return 2;
    }
    const char* mode = argv[2];
    const char* release = argv[3];
    const DWORD key = settingsKey(argv[1]);
    char name[32];
    wsprintfA(name, "Zorvaline-%08lX", key);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        std::printf("the mutex %s exists already\n", name);
        return 1;
    }
    if (std::strcmp(mode, "nowindow") == 0) {
        say("held");
        while (!exists(release))
            Sleep(50);
        ReleaseMutex(mutex);
        say("released");
        return 0;
    }
    HWND window = makeMarkedWindow(key);
    if (!window)
        return 1;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    say("held");
    stayBusy(window, release);
    if (std::strcmp(mode, "dies") == 0)
        ExitProcess(3);
    // A bound, so that a start that never hands over cannot keep it.
    const DWORD start = GetTickCount();
    while (!gHanded && GetTickCount() - start < 60000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    ReleaseMutex(mutex);
    return gHanded ? 0 : 1;
}
