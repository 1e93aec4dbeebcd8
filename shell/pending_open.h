// Opens that come from outside the menus (the command line, a drop,
// another copy) wait for the program's dialog on screen to close.
#pragma once

// Keeps `path` as the book to open next (the latest wins) and asks the
// main window for it; a path that does not fit gets the open error.
void requestOpen(const wchar_t* path);
// The same for a path as the program keeps it.
void requestOpen(const char* stored);
// Opens the kept book unless a dialog is up; its end asks again.
void openPending();
