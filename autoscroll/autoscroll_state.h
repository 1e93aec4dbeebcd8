// The state of hands-free reading, in one record for the whole program.
// Fields marked "timer" are read or written by the tick on the timer's
// thread as well; every other field belongs to the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "persist/scroll_mode.h"

// A point of a line drawn over the page (the frame, the separator).
struct PagePoint {
    int32_t x;
    int32_t y;
};

struct AutoScroll {
    // The mode and its speed.
    std::atomic<ScrollMode> scrollMode{ScrollMode::Smooth}; // timer
    std::atomic<uint32_t> speedLevel{20};
    uint8_t smoothLevel = 20;
    uint8_t halfScreenLevel = 61;
    uint8_t waveLevel = 61;
    std::atomic<bool> autoScrollRunning{false}; // timer: cleared at the end of the text
    // An option of the settings file: the half-screen shift in one step.
    std::atomic<bool> instantHalfShift{false}; // timer

    // The multimedia timer and the pace of its ticks.
    std::atomic<uint32_t> timerId{0}; // timer
    // The mode the running timer was set for, stored after its id. A tick acts
    // only for the timer and the mode in force: when the settings dialog has
    // just changed the mode, ticks of the old timer, which may still come while
    // the new one is set, must not act at the old pace in the new mode.
    std::atomic<ScrollMode> timerMode{ScrollMode::Smooth}; // timer
    std::atomic<uint32_t> timerPeriod{0};
    std::atomic<uint32_t> ticksPerAction{1};  // timer
    std::atomic<uint32_t> actionCountdown{1}; // timer
    // Set while a tick runs, so the main thread can wait for it at shutdown.
    std::atomic<bool> tickRunning{false}; // timer
    // From shutdown on no tick and no handler touches anything.
    std::atomic<bool> closing{false}; // timer
    // Set while a dialog of the reader is up: the ticks do nothing, and the
    // timer and its countdown stay as they are for when it closes.
    std::atomic<bool> held{false}; // timer
    uint32_t holdDepth = 0;        // holds under way, one inside another

    // Smooth's rate readout: the timer thread's only.
    uint32_t rateTickCount = 0;
    uint32_t rateShownAt = 0;

    // HalfScreen: the number of the cycle under way; a new number ends it.
    // Its messages carry it, so a step sent just before the end is known on
    // arrival. Never 0, which marks a message that comes from no cycle.
    std::atomic<uint32_t> halfCycle{1}; // timer
    // The frame around the lower half and its place.
    std::atomic<uint32_t> halfLines{0}; // timer
    int32_t frameTop = 0;
    PagePoint framePolyline[5] = {};
    // Whether framePolyline is on the screen: an erase of a frame long gone
    // would wipe the text under it.
    bool frameShown = false;
    bool frameShowPending = false;
    bool frameErasePending = false;
    bool frameAfterRepaint = false;

    // Wave: the text line it writes next and the screen row (1 = top) it
    // writes it into, and the seam drawn under that row.
    std::atomic<uint32_t> waveNextLine{0}; // timer
    std::atomic<uint32_t> waveRow{1};      // timer
    PagePoint waveSeparator[2] = {};
    // Whether the separator is on the screen; see forgetWaveSeparator.
    bool separatorShown = false;
};

extern AutoScroll gAutoScroll;

// The remembered level of a mode.
uint8_t& rememberedLevel(ScrollMode mode);

// Puts the wave's counters in step with the page: the line after the page
// goes into the top row next.
void putWaveInStep();
// A fresh page was painted in order: the old seam is no longer there, and
// erasing it would wipe the text now under it.
void forgetWaveSeparator();
// After a jump, a new layout or a new book the page is painted in order
// from its top line: a running wave starts again from the top row.
void keepWaveInStep();
