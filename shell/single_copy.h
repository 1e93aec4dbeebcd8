// One copy of the program per settings file: a later copy hands its book
// to the one running and leaves before touching the file.
#pragma once

#include <windows.h>

// dwData of a WM_COPYDATA that carries a book's path to open.
constexpr ULONG_PTR kOpenBookData = 0x5A4F4F50; // "ZOOP": a Windows-1251 path, as earlier copies hand it
constexpr ULONG_PTR kOpenBookText = 0x5A4F4F57; // "ZOOW": a UTF-16 path

// The main window's timer that looks whether the desktop it lives on is gone.
constexpr UINT_PTR kLostDesktopTimer = 3;

enum class StartTurn {
    Run,     // this is the copy of its settings file
    Handed,  // the running copy took the book; this one exits
    Refused, // another process holds the settings file and shows no window
};

// Called before the window is made. Waits while the running copy is busy
// or shutting down; Refused only once the user was told why.
StartTurn takeStartTurn(const wchar_t* bookPath);
// At shutdown, once the settings are saved: a copy waiting may start.
void giveUpStartTurn();
// Marks the main window as the copy of this settings file and starts the
// watch on its desktop.
void markMainWindow(HWND window);
// WM_COPYDATA: a well-formed path is opened (once no dialog is up);
// false for anything else.
bool onCopyData(HWND window, const COPYDATASTRUCT* data);
// The desktop's owner ended (Wine's desktop process): the window is seen by
// no one again, so the program closes as on the close box.
void onLostDesktopTimer(HWND window);
void unmarkMainWindow(HWND window);
