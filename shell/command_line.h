// The book named on the command line ("Open with", a file association).
#pragma once

#include <string>

#include "shell/book.h"

struct StartBook {
    bool given;
    // Full path, from the current folder; empty when it does not fit.
    std::wstring path;
};

extern StartBook gStartBook;

// Reads the arguments (without the program's name), quoted or not.
void readCommandLine(const wchar_t* arguments);
// What follows the program's name in a whole command line.
const wchar_t* argumentsOf(const wchar_t* commandLine);
// At start: opens the command line's book; false when there is none or it
// could not be opened, so the start goes on as without it.
bool openStartBook();
