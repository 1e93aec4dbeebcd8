// One copy of the program per settings file: a later copy hands its book
// to the one running and leaves before touching the file.
#pragma once

#include <windows.h>

// dwData of a WM_COPYDATA that carries a book's path to open.
constexpr ULONG_PTR kOpenBookData = 0x5A4F4F50; // "ZOOP"

// Called before the window is made. True when another copy runs with
// the same settings file: the book went to it and this copy must exit.
bool handedToRunningCopy(const char* bookPath);
// Marks the main window as the copy of this settings file.
void markMainWindow(HWND window);
// WM_COPYDATA: a well-formed path is opened (once no dialog is up);
// false for anything else.
bool onCopyData(HWND window, const COPYDATASTRUCT* data);
void unmarkMainWindow(HWND window);
