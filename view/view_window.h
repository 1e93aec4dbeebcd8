// The view: the child window in which the page is painted, and its clicks.
#pragma once

#include <windows.h>

#include <cstdint>

extern const char kViewClassName[];

bool registerViewClass(HINSTANCE instance);
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Commands of the reader that move the page, as the main window routes them.
void onNavigationKey(WPARAM key);
void onWheel(WPARAM wParam);
void onVerticalScroll(WPARAM wParam);
void onMainWindowSize(LPARAM lParam);
void onBack();

// Asks for a repaint without erasing, then updates scroll bar and readout.
void refreshView();
void syncScrollBar();
void showPercent();
// Lays the text out again for the current width, reading position on top.
void relayout();
void seekTopLine();
void goToPercent(uint32_t percent);
// Reads the view's client size into the viewport.
void readViewSize();
