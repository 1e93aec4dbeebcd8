// The look of the page: the screen font and its measurements, the text and
// background colours, and the view's own device context.
#pragma once

#include <windows.h>

struct FontState {
    LOGFONTA description; // the font's only stored form
    COLORREF textColor;
    COLORREF backgroundColor;
    HDC viewDc;            // the view's private context, kept for the run
    HFONT font;
    HFONT previousFont;    // selected back in before `font` is deleted
    COLORREF customColors[16];
    wchar_t styleName[32];
};

extern FontState gFont;

// The description used without a settings file: a sans-serif TrueType
// font with Cyrillic characters, of the font mapper's default size.
void setDefaultFontDescription();
void setUpFont();
void measureFont();
// Makes the view's font anew from the description and measures it; the
// caller keeps the timer's steps off the page and lays the text out again.
void recreateFont();

// The character height (pixels at 96 DPI) of the font dialog's listed size
// next to `height` in that direction; 0 past either end.
int nextListedHeight(int height, bool bigger);
// Ctrl+plus and Ctrl+minus: the view's font one listed size bigger or
// smaller, laid out again at once with the reading line on top; at either
// end nothing happens.
void stepFontSize(bool bigger);

// The font and background commands; each does nothing when cancelled.
void chooseFont();
void chooseBackground();
// The background command's steps after its dialog.
void setBackgroundColour(COLORREF colour);
