// Places where the timer thread and the main thread meet. The window tests
// build the program with ZORVA_RACE_POINTS and may pause there to widen the
// moment in which the other thread can come between; in the program itself
// they are empty.
#pragma once

#include <cstdint>

enum class RacePoint : uint8_t {
    SmoothLineAdvance, // timer thread: the top line read, not yet written back
    SmoothRowDrawn,    // timer thread: the bottom pixel row about to be drawn
    SmoothStepLeft,    // timer thread: a step left to the next tick, a paint being owed to the view
    PaintPutOff,       // main thread: a paint put off while a step draws
    Count,
};

#ifdef ZORVA_RACE_POINTS
void racePoint(RacePoint point);
#else
inline void racePoint(RacePoint) {}
#endif
