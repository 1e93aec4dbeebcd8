// The view: the child window in which the page is painted, and its clicks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/line_table.h"

extern const char kViewClassName[];

bool registerViewClass(HINSTANCE instance);
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Commands of the reader that move the page, as the main window routes them.
void onNavigationKey(WPARAM key);
void onWheel(WPARAM wParam);
void onVerticalScroll(WPARAM wParam);
void onBack();

// Draws one screen line, justified unless it ends its paragraph, at x 5 and
// y, its rectangle filled with the background first (also for a line with
// nothing to draw). `options` adds to ETO_OPAQUE, e.g. ETO_CLIPPED. Returns
// how many bytes it drew, their advances left in gAdvances.
uint32_t drawScreenLine(HDC dc, const ScreenLine& line, int y, const RECT& rect, UINT options);

// Asks for a repaint without erasing, then updates scroll bar and readout.
void refreshView();
void syncScrollBar();
void showPercent();
// Puts a laid-out document on screen: `table`, made for gDocument at layout
// width `width`, takes the place of the layout shown (which is released),
// then the line holding
// readingOffset goes on top with the scroll bar, the readout and a running
// wave following. An open takes the two steps apart, since the new book's
// place is read between them. Under the paint guard while steps may run.
void showLayout(LineTable table, uint32_t width);
void takeLayout(LineTable table, uint32_t width);
void placeReadingPosition();
// Lays the text out again for the current width, reading position on top.
// False when the layout got no memory: the old one stays, its reading line
// put on top for the view's height.
bool relayout();
void seekTopLine();
void goToPercent(uint32_t percent);
// Reads the view's client size into the viewport.
void readViewSize();
