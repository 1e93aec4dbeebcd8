// Wave: the page as a ring of rows, overwritten one row per period.
#pragma once

void waveTick();
void waveStepForward();
void waveStepBack();
// Line Down and Line Up while the wave runs; false when the plain command applies.
bool waveLineDown();
bool waveLineUp();
