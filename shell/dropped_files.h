// Files dropped on the main window from Explorer.
#pragma once

#include <windows.h>
#include <shellapi.h>

// Opens the first dropped file as if chosen in the open dialog; while a
// dialog is up it waits for the dialog to close.
void onDropFiles(HDROP drop);
