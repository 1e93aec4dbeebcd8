// The toolbar panel: picture buttons, the speed slider and two readouts.
#pragma once

#include <windows.h>

INT_PTR CALLBACK ToolbarDlgProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

// Keeps the percent readout 50 pixels from the right edge, never left of
// the settings button.
void placePercentReadout(HWND panel);
// The panel's controls placed and sized anew for the window's DPI.
void layOutToolbar(HWND panel);
