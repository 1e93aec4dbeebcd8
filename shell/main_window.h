// The main window's procedure: every message and command routed to its handler.
#pragma once

#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam);
