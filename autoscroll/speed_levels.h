// The speed model of auto-scroll: the levels of each mode and the timer
// period they give (no window system).
#pragma once

#include <cstdint>

#include "persist/scroll_mode.h"

// The highest level of a mode: 20 for Smooth, 61 otherwise.
uint32_t topLevel(ScrollMode mode);
// A level brought into 1 .. topLevel(mode).
uint32_t clampLevel(ScrollMode mode, uint32_t level);

// Milliseconds per one-pixel step of Smooth, by speedLevel - 1.
extern const uint32_t SmoothPeriodTable[20];

struct TimerPlan {
    uint32_t period;         // milliseconds, never above the timer's largest
    uint32_t ticksPerAction; // HalfScreen and Wave only; 0 for Smooth
};

// The period of a mode and level. Periods of HalfScreen and Wave that the
// timer cannot take are split into N equal ticks per action.
TimerPlan computeTimerPeriod(ScrollMode mode, uint32_t level, uint32_t maxTimerPeriod);

// `value` as decimal digits and a NUL; `buffer` holds at least 11 bytes.
char* formatDecimal(uint32_t value, char* buffer);

// The lines a running scroll moves per minute: Smooth one pixel a period,
// HalfScreen half the page's whole lines an action, Wave one line an action.
double scrollLinesPerMinute(ScrollMode mode, uint32_t level, uint32_t lineHeight, uint32_t visibleLines);
