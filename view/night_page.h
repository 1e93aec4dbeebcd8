// The night page: a second pair of colours for the evening, switched with
// the day pair by N, and the dark title bar where Windows draws one.
#pragma once

#include <windows.h>

struct NightPage {
    bool on;
    bool pairStored;            // the reader changed the night pair: it is saved
    COLORREF hiddenText;        // the pair not on screen; gFont holds the one shown
    COLORREF hiddenBackground;
    DWORD titleBarAttribute;    // the DWM attribute that took the last call, 0 when none did
    DWORD triedAttribute;       // the one being tried, and its value, as the call is made
    BOOL triedDark;
};

extern NightPage gNight;

// The two pairs wherever they are now: on screen (gFont) or hidden.
COLORREF& dayText();
COLORREF& dayBackground();
COLORREF& nightText();
COLORREF& nightBackground();

// N: the other pair on screen at once, the title bar following.
void toggleNightPage();
// The reader edited the pair on screen; at night that pair is kept from now on.
void shownPairEdited();
// Dark while the night page shows, where dwmapi has the attribute (20, or
// 19 before Windows 10 20H1); found at run time.
void showTitleBarForPage();
// The wave's separator: black by day, the text colour at night.
COLORREF separatorColour();
