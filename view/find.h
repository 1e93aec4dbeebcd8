// Find in the book: the last text searched for, the match on screen, and
// the commands that search forward and backward from the page.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/search.h"

// Main thread only: the commands, the dialog and the paint all run there.
struct FindState {
    // The last text searched for in this run, in Windows-1251; empty when
    // what was typed has a character Windows-1251 lacks, which no book holds.
    char text[kMaxQueryBytes + 1];
    wchar_t typed[kMaxQueryBytes + 1]; // the text as the reader typed it
    bool matchCase;
    bool haveText;
    bool haveMatch; // the current match, highlighted while it lasts
    uint32_t matchStart;
    uint32_t matchLength;
};

extern FindState gFind;

// The readout tells of a search that went round for this long.
constexpr UINT_PTR kFindNoticeTimer = 2;
constexpr UINT kFindNoticeMs = 3000;

// The commands: the dialog, then forward; forward and backward with the
// last text, or the dialog when there is none yet.
void onFind();
void onFindNext();
void onFindPrevious();

// Ends the current match, repainting the view when there was one. The
// navigation commands, an open, a re-encode and a font change call it.
void dropFoundText();
void onFindNoticeTimer();
