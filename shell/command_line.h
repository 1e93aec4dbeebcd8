// The book named on the command line ("Open with", a file association).
#pragma once

#include "shell/book.h"

struct StartBook {
    bool given;
    // Full path, from the current folder; empty when it does not fit.
    char path[kPathBytes];
};

extern StartBook gStartBook;

// Reads the arguments (without the program's name), quoted or not.
void readCommandLine(const char* arguments);
// At start: opens the command line's book; false when there is none or it
// could not be opened, so the start goes on as without it.
bool openStartBook();
