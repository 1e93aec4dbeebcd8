// Starting, stopping and pacing hands-free reading from the multimedia
// timer, whose tick runs on the timer's own thread.
#pragma once

#include <windows.h>

#include <cstdint>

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

// The entry points of the menu, keys, view and toolbar: starts a stopped
// scroll (after the check of the view's height) or stops a running one.
void toggleAutoScroll();
// The AUTO button's own: starts or stops, with no check.
void startStopAutoScroll();

void startAutoScroll();
void stopAutoScroll();
// The stop at the end of the text, from a tick or a main-thread handler.
void haltAutoScroll();
void retimeAutoScroll();
// Around replacing the page under a running scroll (open, re-encode): the
// cycle under way ends, and the next action comes a whole period after.
void pauseAutoScroll();
void resumeAutoScroll();
// Around a dialog: the page stands still while it is up, and the scroll
// goes on at the pace it had, its timer and countdown as they were.
void holdAutoScroll();
void releaseAutoScroll();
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
