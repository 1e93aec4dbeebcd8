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
    char exeFolder[260];
    char settingsPath[257];
    uint32_t maxTimerPeriod;
};

extern AppState gApp;

extern const char kProgramName[];   // "Zorvaline"
extern const char kMessageCaption[]; // caption of every message box
extern const wchar_t kMessageCaptionW[];
