// The Go to dialog: asks for a position in percent of the book.
#pragma once

#include <windows.h>

// -1 when cancelled (or the dialog could not be made), else 0 to 9999.
INT_PTR runGoToDialog();

// The first four characters of a dialog's box, for parseGoToText.
struct DialogDigits {
    char text[5];
};
DialogDigits dialogDigits(HWND dialog, int control);

// Reads up to four characters; -1 unless all are digits (and there is one).
int parseGoToText(const char* text);

void onGoTo();
