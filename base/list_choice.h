// The commands of a dialog whose list offers rows to choose from.
#pragma once

#include <windows.h>

// Esc ends the dialog with -1; Enter, the default button and a double click
// on the list `listId` call `choose`. False for any other command, which the
// dialog answers itself.
bool answerListChoice(HWND dialog, WPARAM wParam, int listId, void (*choose)(HWND dialog));
