// Places where the window tests make a step fail as it fails when memory
// runs out, or look at the program's state while it runs. The window tests
// build the program with ZORVA_RACE_POINTS and arm them; in the program
// itself they never fail.
#pragma once

#include <cstdint>

enum class FaultPoint : uint8_t {
    ViewLayout, // main thread: the text about to be laid out for a new view width
    BookLayout, // main thread: an opened or re-encoded book about to be laid out
    BookText,   // main thread: the text of an opened or re-encoded book about to be made
    Search,     // main thread: a search about to run (a look only: it cannot fail)
    Count,
};

#ifdef ZORVA_RACE_POINTS
// True when the step is to fail as if it got no memory.
bool faultAt(FaultPoint point);
#else
inline bool faultAt(FaultPoint) { return false; }
#endif
