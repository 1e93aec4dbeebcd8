// The view: the child window in which the page is painted, and its clicks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/line_table.h"

extern const wchar_t kViewClassName[];

bool registerViewClass(HINSTANCE instance);
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws one screen line, justified unless it ends its paragraph, at x
// textLeft() and y, its rectangle filled with the background first (also for a line with
// nothing to draw). `options` adds to ETO_OPAQUE, e.g. ETO_CLIPPED. Returns
// how many bytes it drew, their advances left in gAdvances.
uint32_t drawScreenLine(HDC dc, const ScreenLine& line, int y, const RECT& rect, UINT options);
