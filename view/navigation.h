// The reader's commands that move the page: keys, wheel, scroll bar, Back
// and the jump of Go to. Each ends with a repaint and the scroll bar and
// readout brought up to date.
#pragma once

#include <windows.h>

#include <cstdint>

#include "view/viewport.h"

// Page and line keys, Home and End; other keys are left alone.
void onNavigationKey(WPARAM key);
void onWheel(WPARAM wParam);
void onVerticalScroll(WPARAM wParam);
void onBack();
// The one jump far, for every road that moves the reading line there: the
// line holding `offset` on top at its line's top, clamped, a Back entry as
// `push` says, a match of `matchLength` bytes at `offset` highlighted (none
// when 0: a match shown goes), a running wave in step, the page repainted.
void jumpTo(uint32_t offset, uint32_t matchLength, BackPush push);
// The next heading below the top line, or the last one above it, to the
// top through the one jump; at the last (first) heading nothing moves.
void onNextChapter();
void onPreviousChapter();
// The jump of Go to; `percent` is 0 to 9999.
void goToPercent(uint32_t percent);
