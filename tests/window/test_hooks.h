// The window tests' side of the program's test hooks: a pause that widens
// the moment between two threads, a look at the state there, a step made
// to fail as it fails without memory, and a count of the passes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "base/test_hooks.h"

namespace zr {

// Whether pauses are wanted in this run: ZORVA_RACE_PAUSES=0 runs the race
// tests without them, to see how often a fault shows by itself.
bool pausesWanted();

// For its life, every pass of `hook` pauses the passing thread.
class PauseAt {
public:
    PauseAt(TestHook hook, DWORD ms);
    ~PauseAt();
    PauseAt(const PauseAt&) = delete;
    PauseAt& operator=(const PauseAt&) = delete;

private:
    TestHook hook_;
};

// For its life, every pass of `hook` runs `look` on the passing thread,
// after the pause.
class LookAt {
public:
    LookAt(TestHook hook, std::function<void()> look);
    ~LookAt();
    LookAt(const LookAt&) = delete;
    LookAt& operator=(const LookAt&) = delete;

private:
    TestHook hook_;
    std::function<void()> look_;
};

// For its life, every pass of `hook` runs `decide`; the step fails when it
// returns true. For the main thread's hooks, armed by tests on that thread.
class FaultAt {
public:
    FaultAt(TestHook hook, std::function<bool()> decide);
    ~FaultAt();
    FaultAt(const FaultAt&) = delete;
    FaultAt& operator=(const FaultAt&) = delete;

private:
    TestHook hook_;
    std::function<bool()> decide_;
};

uint32_t passes(TestHook hook);

} // namespace zr
