// The main window at its monitor's DPI: taken at creation, and again when
// Windows moves it to a monitor of another scaling.
#pragma once

#include <windows.h>

// At WM_CREATE, before the settings are read and the font is made.
void takeCreationDpi(HWND window);
// WM_DPICHANGED: the DPI from wParam, the rectangle Windows suggests.
void onDpiChanged(WPARAM wParam, const RECT& suggested);
