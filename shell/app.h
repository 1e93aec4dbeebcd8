// Program-wide state of the shell: the instance, the windows, the menu and
// accelerators, and where the program's files are.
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

// Where the exe and its settings file are, into exeFolder and settingsPath.
void findProgramFiles();
// Start-up up to the message loop; false if the main window could not be made.
bool startUp(HINSTANCE instance);
// Runs until the quit message and returns its code.
int runMessageLoop();
// One message as the loop passes it on: the accelerators first, then the
// panel's dialog keys, then the window it is for.
void routeMessage(MSG& msg);

extern "C" __declspec(dllexport) LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam);
