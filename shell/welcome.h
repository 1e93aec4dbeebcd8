// The text of the About box, shown as the welcome document until a book is
// opened and whenever a book has gone without another coming.
#pragma once

#include <cstdint>

struct LoadedBook;

extern const char AboutText[];
extern const uint32_t kAboutTextLength;

// The welcome text laid out for the view; false without the memory for it.
bool makeWelcomeText(LoadedBook& book);
// Puts it on screen: no book is open then.
void showWelcomeText();
