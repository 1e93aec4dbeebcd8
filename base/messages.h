// Private messages of the main window that a lower layer posts.
#pragma once

#include <windows.h>

// A book from outside waits for the dialog on screen; the end of the
// dialog's turn asks the main window for it again.
constexpr UINT UM_OPENPENDING = WM_USER + 20;
