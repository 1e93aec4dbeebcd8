// The bookmarks of the book on screen, and the command that adds one at the
// top line. The shell takes them from the book's record when the book opens
// and gives them back to it when the place is saved.
#pragma once

#include <string>

#include "persist/bookmarks.h"

extern Bookmarks gBookmarks;

// A bookmark at the first byte of the top line; at the 101st the message
// that the book has 100 already, and nothing added.
void onAddBookmark();

// The line of a bookmark as its list shows it: its percent, a tab and the
// first 60 characters of its line, blanks for line breaks and tabs.
std::wstring bookmarkItem(uint32_t offset);
