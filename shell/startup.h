// Start-up of the program and its message loop.
#pragma once

#include <windows.h>

// Where the exe and its settings file are, into exeFolderW and settingsPathW.
void findProgramFiles();
// Start-up up to the message loop; false if the main window could not be made.
bool startUp(HINSTANCE instance);
// Runs until the quit message and returns its code.
int runMessageLoop();
// One message as the loop passes it on: the accelerators first, then the
// panel's dialog keys, then the window it is for.
void routeMessage(MSG& msg);
