// The "Вид" menu: full screen, the night page and the font size steps, and
// the marks that show which are on.
#pragma once

#include <windows.h>

// Checks 175 and 176 as full screen and the night page stand.
void showViewMarks();

void onNightCommand();
void onFontStep(bool bigger);
// Ctrl with the wheel: away from the reader bigger, towards smaller, one
// step a notch.
void onCtrlWheel(int delta);
