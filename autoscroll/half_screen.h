// HalfScreen: the lower half of the page framed in red, then shifted to the top.
#pragma once

#include <windows.h>

#include <cstdint>

// The messages carry the number of their cycle; the handlers return 0 for
// a step of a cycle that has been ended.
// Timer thread: true when the cycle ended before its first shift, so the
// paint guard is still the caller's.
bool halfScreenTick(uint32_t cycle);
uint32_t halfScreenCycle();
// Main thread: the cycle under way stops at once and sends nothing more.
void endHalfScreenCycle();
LRESULT onFrameShow(LPARAM cycle);
LRESULT onHalfShift(WPARAM lines, LPARAM cycle);
LRESULT onFrameHide(LPARAM cycle);
// Paint branches: true when the paint was a frame-only one and is done.
bool paintFrameOnly(HWND view);
// `painted` is the area the full paint drew; a frame it covered is gone.
void paintFrameAfterRepaint(HDC dc, const RECT& painted);
