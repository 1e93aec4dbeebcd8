// Reading and writing "zorva.cfg" beside the executable, and the options
// it keeps.
#pragma once

#include <windows.h>

#include <cstdint>

#include "persist/settings_file.h"

struct Options {
    bool autoOpenLast = true;
    bool smoothNewLine = false; // kept, edited and saved; nothing else reads it
    bool startMaximized = false;
    bool findEncoding = true;
    uint8_t fullScreenColumn = 70; // letters, 255 the whole width
    bool startFullScreen = false;  // the last run closed in full screen
};

extern Options gOptions;

// False when the file cannot be read. The fixed part is applied by the
// first successful read of the run only; every read takes in the saved
// positions and the recent list without losing what this run recorded
// (readSettingsImage). Read or not, the current book's offset in the table
// in memory, or 0, is left in readingOffset.
bool loadSettings();

// Writes the whole file, with the position of the book being left
// (previousFileName and the loaded book's size). Failures are silent.
void saveSettings();

// After creation: the window, placed at the restored rectangle the file
// gave, is maximised when startMaximized is set, then made full screen on
// that monitor when the last run closed in full screen.
void applyStartPlacement();

// The restored rectangle between the file's 96-DPI units and the pixels of
// the monitor it lies on.
RECT rectFromFile(const WindowRect& stored);
WindowRect rectForFile(const RECT& rect);
