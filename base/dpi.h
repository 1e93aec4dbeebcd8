// Display scaling: the main window's DPI and the pixel sizes that follow it.
// Sizes are designed at 96 DPI and scaled as size x DPI / 96.
#pragma once

#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

constexpr UINT kDesignDpi = 96;

// The DPI of `window`: GetDpiForWindow where the system has it, otherwise
// the system DPI; never 0.
UINT windowDpi(HWND window);
// The DPI of every window on systems without per-monitor scaling.
UINT systemDpi();
// The DPI of the monitor nearest to `rect`: GetDpiForMonitor where the
// system has it, otherwise the system DPI; `origin` gets the monitor's
// top-left corner.
UINT monitorDpi(const RECT& rect, POINT& origin);

// `pixels` at 96 DPI, at the main window's DPI (gApp.dpi).
int scaled(int pixels);
// Between 96-DPI units and pixels at `dpi`, around the point `origin`
// (kept as it is), as an unaware program's rectangle is seen on Windows.
RECT rectToDpi(const RECT& rect, UINT dpi, POINT origin);
RECT rectFromDpi(const RECT& rect, UINT dpi, POINT origin);
