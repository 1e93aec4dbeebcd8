#include "shell/single_copy.h"

#include <cstring>
#include <cwchar>

#include "base/app.h"
#include "base/wide_text.h"
#include "shell/book.h"
#include "shell/pending_open.h"

namespace {

const wchar_t kWindowClass[] = L"ZorvalineMain";
const wchar_t kSettingsProperty[] = L"ZorvalineSettings";
const wchar_t kDialogClass[] = L"#32770";

// How long a start looks for the running copy's window before it says why
// it waits; a copy that shuts down lets the mutex go long before that.
constexpr DWORD kWindowWaitMs = 2000;
constexpr DWORD kLookMs = 50;
constexpr UINT kLostDesktopCheckMs = 2000;

const wchar_t kHeldText[] = L"Zorvaline не может запуститься, пока его файл настроек\n%ls\n"
                            "занят другой копией программы, у которой нет окна.\n\n"
                            "Как только та копия завершится, эта запустится сама. "
                            "Завершить её можно в диспетчере задач (Zorvaline.exe).\n\n"
                            "OK — отказаться от запуска.";

struct Waiting {
    HANDLE mutex;
    DWORD key;
    HWND window; // the running copy's, once found
    bool owned;  // the mutex is this copy's
};

// Main thread only. The mutex is owned from the start until the settings
// are saved at shutdown: held and free tell a copy that runs from one gone.
HANDLE gCopyMutex = nullptr;
// The start's wait, also read by the timer that looks while the message is up.
Waiting gWaiting;

// FNV-1a of the settings file's full path in capitals: one name however
// the folder was spelt. Never 0, which GetPropA returns for no property.
DWORD settingsKey()
{
    wchar_t wide[1024] = {};
    const DWORD length = GetFullPathNameW(gApp.settingsPathW, 1024, wide, nullptr);
    if (length == 0 || length >= 1024)
        std::wcscpy(wide, gApp.settingsPathW);
    CharUpperW(wide);
    // Hashed in the ANSI code page as earlier copies hash it; a path that
    // code page cannot hold, in UTF-8.
    char full[4096] = {};
    BOOL lossy = FALSE;
    if (!WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, full, sizeof full, nullptr, &lossy) || lossy)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, full, sizeof full, nullptr, nullptr);
    DWORD hash = 2166136261u;
    for (const char* c = full; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash | 1;
}

bool hasClass(HWND window, const wchar_t* wanted)
{
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    return std::wcscmp(name, wanted) == 0;
}

// A closing copy takes the mark off first, so a book is never handed to it.
bool carriesMark(HWND window, DWORD key)
{
    return hasClass(window, kWindowClass) &&
           DWORD(reinterpret_cast<ULONG_PTR>(GetPropW(window, kSettingsProperty))) == key;
}

BOOL CALLBACK matchWindow(HWND window, LPARAM param)
{
    Waiting& waiting = *reinterpret_cast<Waiting*>(param);
    if (!carriesMark(window, waiting.key))
        return TRUE;
    waiting.window = window;
    return FALSE;
}

// One look: true once the running copy's window is found or the mutex is
// this copy's (free, or abandoned by a copy that ended without letting go).
bool lookAgain(Waiting& waiting, DWORD waitMs)
{
    if (waiting.owned || waiting.window)
        return true;
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&waiting));
    if (waiting.window)
        return true;
    const DWORD state = WaitForSingleObject(waiting.mutex, waitMs);
    waiting.owned = state == WAIT_OBJECT_0 || state == WAIT_ABANDONED;
    return waiting.owned;
}

BOOL CALLBACK closeMessageBox(HWND window, LPARAM)
{
    if (hasClass(window, kDialogClass))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

VOID CALLBACK lookWhileTold(HWND, UINT, UINT_PTR, DWORD)
{
    if (lookAgain(gWaiting, 0))
        EnumThreadWindows(GetCurrentThreadId(), closeMessageBox, 0);
}

// Says why the start waits and goes on looking meanwhile; the message
// closes itself when the turn comes. False when the reader gave up.
bool waitTold(Waiting& waiting)
{
    wchar_t text[sizeof kHeldText / sizeof(wchar_t) + sizeof gApp.settingsPathW / sizeof(wchar_t)];
    std::swprintf(text, sizeof text / sizeof(wchar_t), kHeldText, gApp.settingsPathW);
    // The timer's calls come through the message box's own loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, kLookMs, lookWhileTold);
    MessageBoxW(nullptr, text, kMessageCaption, MB_OK | MB_ICONHAND | MB_SETFOREGROUND);
    KillTimer(nullptr, timer);
    return waiting.owned || waiting.window;
}

bool waitForTurn(Waiting& waiting)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWindowWaitMs) {
        if (lookAgain(waiting, kLookMs))
            return true;
    }
    return waitTold(waiting);
}

void allowToFront(HWND window)
{
    // Not on Windows 95 or NT 4, where any program may come to the front.
    using Allow = BOOL(WINAPI*)(DWORD);
    const auto allow =
        reinterpret_cast<Allow>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AllowSetForegroundWindow")));
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (allow)
        allow(process);
}

void bringToFront(HWND window)
{
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
    SetForegroundWindow(GetLastActivePopup(window));
}

// False when the running copy went away, or began to close, before it
// took the book: this copy then waits for its turn again.
bool handOver(HWND window, DWORD key, const wchar_t* bookPath)
{
    allowToFront(window);
    if (bookPath && bookPath[0]) {
        COPYDATASTRUCT data = {};
        data.dwData = kOpenBookText;
        data.cbData = DWORD((std::wcslen(bookPath) + 1) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(bookPath);
        // No time limit: a copy busy with a long open takes the book once
        // it is done. The call comes back when that copy's thread ends.
        if (!SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) && !carriesMark(window, key))
            return false;
    }
    bringToFront(window);
    return true;
}

} // namespace

StartTurn takeStartTurn(const wchar_t* bookPath)
{
    if (!gApp.settingsPathW[0])
        return StartTurn::Run;
    const DWORD key = settingsKey();
    wchar_t mutexName[32];
    std::swprintf(mutexName, 32, L"Zorvaline-%08lX", static_cast<unsigned long>(key));
    // Owned only when this call made it; an existing one is merely opened.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName);
    if (!mutex)
        return StartTurn::Run;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        gCopyMutex = mutex;
        return StartTurn::Run;
    }
    gWaiting = {mutex, key, nullptr, false};
    for (;;) {
        if (!waitForTurn(gWaiting)) {
            CloseHandle(mutex);
            return StartTurn::Refused;
        }
        if (gWaiting.owned) {
            gCopyMutex = mutex;
            return StartTurn::Run;
        }
        if (handOver(gWaiting.window, key, bookPath)) {
            CloseHandle(mutex);
            return StartTurn::Handed;
        }
        gWaiting.window = nullptr;
    }
}

void giveUpStartTurn()
{
    if (!gCopyMutex)
        return;
    ReleaseMutex(gCopyMutex);
    CloseHandle(gCopyMutex);
    gCopyMutex = nullptr;
}

void markMainWindow(HWND window)
{
    SetPropW(window, kSettingsProperty, reinterpret_cast<HANDLE>(ULONG_PTR(settingsKey())));
    SetTimer(window, kLostDesktopTimer, kLostDesktopCheckMs, nullptr);
}

bool onCopyData(HWND window, const COPYDATASTRUCT* data)
{
    if (!GetPropW(window, kSettingsProperty))
        return false;
    if (!data || data->cbData == 0 || !data->lpData)
        return false;
    if (data->dwData == kOpenBookText) {
        const auto* path = static_cast<const wchar_t*>(data->lpData);
        const DWORD units = data->cbData / sizeof(wchar_t);
        if (data->cbData % sizeof(wchar_t) != 0 || units > kWidePathMax || std::wmemchr(path, 0, units) != path + units - 1)
            return false;
        requestOpen(path);
    } else {
        if (data->dwData != kOpenBookData || data->cbData > kPathBytes)
            return false;
        const char* path = static_cast<const char*>(data->lpData);
        if (std::memchr(path, 0, data->cbData) != path + data->cbData - 1)
            return false;
        requestOpen(path);
    }
    bringToFront(window);
    return true;
}

void onLostDesktopTimer(HWND window)
{
    // The desktop window belongs to a thread for as long as the desktop
    // lives; under Wine that is the desktop's process, and when it ends a
    // new desktop comes with the next program, where this window never
    // shows and no later start finds it.
    if (GetWindowThreadProcessId(GetDesktopWindow(), nullptr) != 0)
        return;
    KillTimer(window, kLostDesktopTimer);
    PostMessageW(window, WM_CLOSE, 0, 0);
}

void unmarkMainWindow(HWND window) { RemovePropW(window, kSettingsProperty); }
