// Hands-free reading: the timer, its tick on the timer's own thread, and
// the main-thread handlers and paint branches of the three modes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "autoscroll/autoscroll_state.h"

// Private messages of the main window.
constexpr UINT UM_HALFSHIFT = WM_USER + 2;
constexpr UINT UM_FRAMESHOW = WM_USER + 3;
constexpr UINT UM_FRAMEHIDE = WM_USER + 4;
constexpr UINT UM_WAVELINE = WM_USER + 8;
// The tick has the main thread update the scroll bar and the readout.
constexpr UINT UM_SYNCVIEW = WM_USER + 10;
// Auto-scroll ended on the timer thread; the main thread lets the display sleep again.
constexpr UINT UM_AUTOSCROLLENDED = WM_USER + 11;

// The rate readout of the toolbar; from either thread (the text is set by
// the main thread while the caller waits).
void setRateReadout(uint32_t value);

void startAutoScroll();
void stopAutoScroll();
// The stop at the end of the text, from a tick or a main-thread handler.
void haltAutoScroll();
void retimeAutoScroll();
// Around replacing the page under a running scroll (open, re-encode): the
// cycle under way ends, and the next action comes a whole period after.
void pauseAutoScroll();
void resumeAutoScroll();
// After the settings dialog: the slider, and a running scroll re-timed and
// set up for the mode now chosen.
void applyModeChange();
// Main thread, at shutdown: kills the timer and lets a tick under way end,
// serving what it sends meanwhile.
void stopTimerForShutdown();
// True from shutdown on: the mode handlers then leave everything alone.
bool autoScrollClosing();
void onAutoScrollEnded();
// Main thread: brings the scroll bar and readout up to date, also for a tick.
void syncViewFromTick();

// Smooth.
void smoothTick();

// HalfScreen. The messages carry the number of their cycle; the handlers
// return 0 for a step of a cycle that has been ended.
// Timer thread: true when the cycle ended before its first shift, so the
// paint guard is still the caller's.
bool halfScreenTick(uint32_t cycle);
uint32_t halfScreenCycle();
// Main thread: the cycle under way stops at once and sends nothing more.
void endHalfScreenCycle();
LRESULT onFrameShow(LPARAM cycle);
LRESULT onHalfShift(WPARAM lines, LPARAM cycle);
LRESULT onFrameHide(LPARAM cycle);
// Paint branches: true when the paint was a frame-only one and is done.
bool paintFrameOnly(HWND view);
// `painted` is the area the full paint drew; a frame it covered is gone.
void paintFrameAfterRepaint(HDC dc, const RECT& painted);

// Wave.
void waveTick();
void waveStepForward();
void waveStepBack();
// Line Down and Line Up while the wave runs; false when the plain command applies.
bool waveLineDown();
bool waveLineUp();
