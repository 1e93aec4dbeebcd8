#include "shell/single_copy.h"

#include <cstring>

#include "base/app.h"
#include "shell/book.h"
#include "shell/pending_open.h"

namespace {

const char kWindowClass[] = "ZorvalineMain";
const char kSettingsProperty[] = "ZorvalineSettings";

// FNV-1a of the settings file's full path in capitals: one name however
// the folder was spelt. Never 0, which GetPropA returns for no property.
DWORD settingsKey()
{
    char full[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(gApp.settingsPath, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        std::strcpy(full, gApp.settingsPath);
    CharUpperA(full);
    DWORD hash = 2166136261u;
    for (const char* c = full; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash | 1;
}

struct Search {
    DWORD key;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param)
{
    Search& search = *reinterpret_cast<Search*>(param);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, kWindowClass) != 0)
        return TRUE;
    if (DWORD(reinterpret_cast<ULONG_PTR>(GetPropA(window, kSettingsProperty))) != search.key)
        return TRUE;
    search.found = window;
    return FALSE;
}

void allowToFront(HWND window)
{
    // Not on Windows 95 or NT 4, where any program may come to the front.
    using Allow = BOOL(WINAPI*)(DWORD);
    const auto allow =
        reinterpret_cast<Allow>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "AllowSetForegroundWindow")));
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

} // namespace

bool handedToRunningCopy(const char* bookPath)
{
    if (!gApp.settingsPath[0])
        return false;
    const DWORD key = settingsKey();
    char mutexName[32];
    wsprintfA(mutexName, "Zorvaline-%08lX", key);
    // Held until the process ends.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName);
    if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    CloseHandle(mutex);
    // The other copy may not have its window yet; it runs as long as the
    // mutex stands, so this one waits for it and never runs beside it.
    Search search = {key, nullptr};
    for (int attempt = 0; attempt < 400 && !search.found; ++attempt) {
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(50);
    }
    if (!search.found)
        return true;
    allowToFront(search.found);
    if (bookPath && bookPath[0]) {
        COPYDATASTRUCT data = {};
        data.dwData = kOpenBookData;
        data.cbData = DWORD(std::strlen(bookPath) + 1);
        data.lpData = const_cast<char*>(bookPath);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(search.found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                            &result);
    }
    bringToFront(search.found);
    return true;
}

void markMainWindow(HWND window)
{
    SetPropA(window, kSettingsProperty, reinterpret_cast<HANDLE>(ULONG_PTR(settingsKey())));
}

bool onCopyData(HWND window, const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != kOpenBookData || data->cbData == 0 || data->cbData > kPathBytes || !data->lpData)
        return false;
    const char* path = static_cast<const char*>(data->lpData);
    if (std::memchr(path, 0, data->cbData) != path + data->cbData - 1)
        return false;
    requestOpen(path);
    bringToFront(window);
    return true;
}

void unmarkMainWindow(HWND window) { RemovePropA(window, kSettingsProperty); }
