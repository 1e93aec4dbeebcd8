// Private messages of the main window that a lower layer posts.
#pragma once

#include <windows.h>

// A book from outside waits for the dialog on screen; the end of the
// dialog's turn asks the main window for it again.
constexpr UINT UM_OPENPENDING = WM_USER + 20;
// The chapter scan's thread has ended its scan (wParam: which one).
constexpr UINT UM_CHAPTERSFOUND = WM_USER + 22;
