// The time left to the end of the chapter and of the book: the reader's
// pace is fed from every place the shown top line changes, and the percent
// readout's tooltip, the contents dialog and the full-screen strip say it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/reading_pace.h"

extern ReadingPace gReadingPace;
// Milliseconds, GetTickCount; the window tests put a clock of their own.
extern DWORD(WINAPI* gReadingClock)();

// The shown top line may have moved: a move of up to a page is reading,
// a longer one is a jump.
void notePlaceShown();
// Lines are numbered anew (a layout, a book): the next place is only noted.
void noteNewLayout();
// "До конца главы: 12 мин, до конца книги: 3 ч 40 мин", from auto-scroll's
// rate while it runs, else from the pace; "—" while there is none.
struct TimeLeft {
    int64_t chapter; // minutes; -1 without a pace or chapters yet, -2 in a book without chapters
    int64_t book;
};
TimeLeft timeLeftNow();
std::wstring readingTimeNow();

// The readout's tooltip, made once with the panel.
void createReadingTimeTip(HWND panel);
HWND readingTimeTip();
// Gives the tooltip the text of now, when it changed.
void showReadingTime();
