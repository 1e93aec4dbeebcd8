/*
 * Keeps a pause, a look and a pass count for each race point in atomics, so a test can set them
 * while other threads go through racePoint. PauseAt and LookAt fill a point's slot and empty it
 * when destroyed; a second one on the same point replaces the first.
 */
#include "tests/window/race_points.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tests/window/autoscroll_support.h"

namespace {

constexpr size_t kPoints = size_t(RacePoint::Count);
std::atomic<DWORD> gPauses[kPoints] = {};
std::atomic<std::function<void()>*> gLooks[kPoints] = {};
std::atomic<uint32_t> gPasses[kPoints] = {};

} // namespace

void racePoint(RacePoint point)
{
    const size_t k = size_t(point);
    ++gPasses[k];
    const DWORD ms = gPauses[k];
    if (ms)
        Sleep(ms);
    if (std::function<void()>* look = gLooks[k])
        (*look)();
}

namespace zr {

bool pausesWanted()
{
    const char* value = std::getenv("ZORVA_RACE_PAUSES");
    return !value || std::strcmp(value, "0") != 0;
}

PauseAt::PauseAt(RacePoint point, DWORD ms) : point_(point)
{
    gPauses[size_t(point)] = pausesWanted() ? ms : 0;
}

PauseAt::~PauseAt()
{
    gPauses[size_t(point_)] = 0;
}

LookAt::LookAt(RacePoint point, std::function<void()> look) : point_(point), look_(std::move(look))
{
    gLooks[size_t(point)] = &look_;
}

LookAt::~LookAt()
{
    // Emptied before the wait, so that later passes no longer find look_.
    gLooks[size_t(point_)] = nullptr;
    // A tick may be looking right now.
    za::timerThreadIdle();
}

uint32_t passes(RacePoint point)
{
    return gPasses[size_t(point)];
}

} // namespace zr
