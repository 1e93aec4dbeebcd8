// The application record every window-side layer reaches: the instance, the
// windows, the menu and accelerators, and where the program's files are.
#pragma once

#include <windows.h>

#include <cstdint>

struct AppState {
    HINSTANCE instance;
    HWND mainWindow;
    HWND view;
    HWND panel;
    HWND scrollBar;
    HMENU menu;
    HACCEL accelerators;
    // In UTF-16, as the file calls take them.
    wchar_t exeFolderW[1024];
    wchar_t settingsPathW[1024];
    uint32_t maxTimerPeriod;
    // The main window's DPI, as WM_DPICHANGED last gave it (GetDpiForWindow
    // may still answer the old one while the message is handled).
    UINT dpi;
};

extern AppState gApp;

extern const wchar_t kProgramName[];    // "Zorvaline"
extern const wchar_t kMessageCaption[]; // caption of every message box
