// The one exclusion between the main thread's painting and the auto-scroll
// steps on the timer thread: 0 idle, 1 the main thread paints or replaces
// what a step reads, 2 a step draws.
#pragma once

#include <atomic>
#include <cstdint>

enum : uint8_t {
    kGuardIdle = 0,
    kGuardMain = 1,
    kGuardStep = 2,
};

extern std::atomic<uint8_t> gPaintGuard;

// One compare-and-exchange from idle; returns the value found, so a
// caller learns who holds it when it could not take it.
uint8_t tryTakePaintGuard(uint8_t holder);

// Back to idle. A paint that was put off while a step drew is asked for
// again here, so the page catches up without anyone polling.
void releasePaintGuard();

// Notes that a paint found a step drawing; releasePaintGuard repaints.
void deferPaint();

// Main thread: takes the guard at 1 to replace the text, the table or the
// font, or to move the page. While a step holds it, the main thread keeps
// serving the messages that step sends it (it may be waiting on them), and
// sleeps otherwise.
// Returns false when the main thread held it already (nested work), in
// which case the outer holder releases it.
bool holdPaintGuard();

// Main thread, in the handlers that draw an auto-scroll step: holds the
// guard at 2 for a scope unless it is held already, by the tick that sent
// the handler its message or by the main thread's own command; only a
// guard it took is let go.
class StepPaintHold {
public:
    StepPaintHold() : took_(tryTakePaintGuard(kGuardStep) == kGuardIdle) {}
    ~StepPaintHold()
    {
        if (took_)
            releasePaintGuard();
    }
    StepPaintHold(const StepPaintHold&) = delete;
    StepPaintHold& operator=(const StepPaintHold&) = delete;

private:
    bool took_;
};

// Holds the guard for a scope on the main thread.
class MainThreadPaintHold {
public:
    MainThreadPaintHold() : took_(holdPaintGuard()) {}
    ~MainThreadPaintHold()
    {
        if (took_)
            releasePaintGuard();
    }
    MainThreadPaintHold(const MainThreadPaintHold&) = delete;
    MainThreadPaintHold& operator=(const MainThreadPaintHold&) = delete;

private:
    bool took_;
};
