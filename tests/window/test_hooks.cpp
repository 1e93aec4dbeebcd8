#include "tests/window/test_hooks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tests/window/autoscroll_support.h"

namespace {

// Holds per-hook slots that tests fill and testHook() reads on whichever thread passes. The guards
// set a slot when built and clear it when destroyed, restoring nothing earlier, so two of one kind
// must not overlap on a hook.
constexpr size_t kHooks = size_t(TestHook::Count);
std::atomic<DWORD> gPauses[kHooks] = {};
std::atomic<std::function<void()>*> gLooks[kHooks] = {};
std::atomic<std::function<bool()>*> gDecides[kHooks] = {};
std::atomic<uint32_t> gPasses[kHooks] = {};

} // namespace

bool testHook(TestHook hook)
{
    const size_t k = size_t(hook);
    // Counted before the pause and the look, so passes() includes a thread still held here.
    ++gPasses[k];
    const DWORD ms = gPauses[k];
    if (ms)
        Sleep(ms);
    if (std::function<void()>* look = gLooks[k])
        (*look)();
    std::function<bool()>* decide = gDecides[k];
    return decide && (*decide)();
}

namespace zr {

bool pausesWanted()
{
    const char* value = std::getenv("ZORVA_RACE_PAUSES");
    // Unset or "00" keeps the pauses; an exact "0" drops them.
    return !value || std::strcmp(value, "0") != 0;
}

PauseAt::PauseAt(TestHook hook, DWORD ms) : hook_(hook)
{
    gPauses[size_t(hook)] = pausesWanted() ? ms : 0;
}

PauseAt::~PauseAt()
{
    gPauses[size_t(hook_)] = 0;
}

LookAt::LookAt(TestHook hook, std::function<void()> look) : hook_(hook), look_(std::move(look))
{
    gLooks[size_t(hook)] = &look_;
}

LookAt::~LookAt()
{
    gLooks[size_t(hook_)] = nullptr;
    // A tick may be looking right now.
    za::timerThreadIdle();
}

FaultAt::FaultAt(TestHook hook, std::function<bool()> decide) : hook_(hook), decide_(std::move(decide))
{
    // The slot points into this object, which must outlive a pass that has loaded the pointer.
    gDecides[size_t(hook)] = &decide_;
}

FaultAt::~FaultAt()
{
    gDecides[size_t(hook_)] = nullptr;
}

uint32_t passes(TestHook hook)
{
    return gPasses[size_t(hook)];
}

} // namespace zr
