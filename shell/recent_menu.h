// The recent-files section of the File menu and its commands 110 to 119.
#pragma once

#include <cstdint>

// Brings a non-empty path to the front, then builds the menu section anew.
void updateRecentFiles(const char* path);

// Reopens the book of a slot without the file dialog.
void openRecent(uint32_t slot);
