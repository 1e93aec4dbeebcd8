// The program's message boxes, centred on the main window like its
// dialogs' owner, not on the screen where Windows puts them.
#pragma once

#include <windows.h>

// MessageBoxA owned by `owner`, placed over the middle of the main window
// (kept on its monitor's work area); where Windows puts it while there is
// no main window on screen.
int messageBox(HWND owner, const char* text, const char* caption, UINT type);
int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
