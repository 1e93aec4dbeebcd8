// The text of the About box, shown as the welcome document until a book is opened.
#pragma once

#include <cstdint>

extern const char AboutText[];
extern const uint32_t kAboutTextLength;

void showWelcomeText();
