// The window tests' side of the program's race points: a pause that widens
// the moment between two threads, a look at the state there, and a count
// of the passes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "autoscroll/race_points.h"

namespace zr {

// Whether pauses are wanted in this run: ZORVA_RACE_PAUSES=0 runs the race
// tests without them, to see how often a fault shows by itself.
bool pausesWanted();

// For its life, every pass of `point` pauses the passing thread.
class PauseAt {
public:
    PauseAt(RacePoint point, DWORD ms);
    ~PauseAt();
    PauseAt(const PauseAt&) = delete;
    PauseAt& operator=(const PauseAt&) = delete;

private:
    RacePoint point_;
};

// For its life, every pass of `point` runs `look` on the passing thread,
// after the pause.
class LookAt {
public:
    LookAt(RacePoint point, std::function<void()> look);
    ~LookAt();
    LookAt(const LookAt&) = delete;
    LookAt& operator=(const LookAt&) = delete;

private:
    RacePoint point_;
    std::function<void()> look_;
};

uint32_t passes(RacePoint point);

} // namespace zr
