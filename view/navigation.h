// The reader's commands that move the page: keys, wheel, scroll bar, Back
// and the jump of Go to. Each ends with a repaint and the scroll bar and
// readout brought up to date.
#pragma once

#include <windows.h>

#include <cstdint>

// Page and line keys, Home and End; other keys are left alone.
void onNavigationKey(WPARAM key);
void onWheel(WPARAM wParam);
void onVerticalScroll(WPARAM wParam);
void onBack();
// The jump of Go to; `percent` is 0 to 9999.
void goToPercent(uint32_t percent);
