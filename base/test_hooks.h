// Places where the window tests step into the program: a pause there widens
// the moment in which the timer thread and the main thread can come
// between each other, a look reads the state while it runs, and a step
// can be made to fail as it fails when memory runs out. The window tests
// build the program with ZORVA_TEST_HOOKS and arm them; in the program
// itself they are empty and never fail.
#pragma once

#include <cstdint>

enum class TestHook : uint8_t {
    SmoothLineAdvance, // timer thread: the top line read, not yet written back
    SmoothRowDrawn,    // timer thread: the bottom pixel row about to be drawn
    SmoothStepLeft,    // timer thread: a step left to the next tick, a paint being owed to the view
    PaintPutOff,       // main thread: a paint put off while a step draws
    ViewLayout,        // main thread: the text about to be laid out for a new view width
    BookLayout,        // main thread: an opened or re-encoded book about to be laid out
    BookText,          // main thread: the text of an opened or re-encoded book about to be made
    Search,            // main thread: a search about to run
    MappedRead,        // any thread of an import: a block of the book about to be copied from its view
    WelcomeText,       // main thread: the welcome text about to be made
    DarkTitleBar,      // main thread: DwmSetWindowAttribute about to be called (fails it)
    ChapterScan,       // the chapter scan's thread: the text read through, the result not yet posted
    FindAllBatch,      // the find-all thread: a batch handed over, the next piece not yet searched
    Count,
};

#ifdef ZORVA_TEST_HOOKS
// True when the step is to fail as if it got no memory; where a step
// cannot fail, the answer is ignored.
bool testHook(TestHook hook);
#else
inline bool testHook(TestHook) { return false; }
#endif
