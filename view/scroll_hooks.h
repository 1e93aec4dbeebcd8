// What the view tells hands-free reading, and asks of it. The view knows
// nothing of auto-scroll: auto-scroll fills these in at start, and until
// then each answers as if no scroll ran.
//
// The timer thread's side of the seam, written here once. While a scroll
// runs, its tick on the multimedia timer's thread touches only:
// - gViewport: reads topLine, visibleLines, lineCount, lineHeight and
//   firstLineY; the smooth step writes topLine, firstLineY and readingOffset;
// - gDocument, gLineTable and gCharWidths, read; gAdvances, written by
//   drawScreenLine; gFont.viewDc, the view's own context;
// - the fields of gAutoScroll marked "timer" (autoscroll/autoscroll_state.h).
// Its window calls: IsIconic, GetUpdateRect, GetClientRect and
// ScrollWindowEx on the view, and drawScreenLine (ExtTextOutA) on its
// context, all by the smooth step only; SendMessageA to the main window
// and its children (UM_SYNCVIEW, the half-screen and wave steps, the rate
// readout, the AUTO button's picture at the end of the text), whose
// handlers run on the main thread while the tick waits; PostMessageA and
// timeKillEvent when it stops at the end of the text. It touches the view's
// records and draws only while it holds gPaintGuard at kGuardStep
// (view/paint_guard.h); the main thread holds the guard at kGuardMain while
// it paints, moves the page or replaces any of these. No other lock exists
// between the two threads.
#pragma once

#include <windows.h>

struct ScrollHooks {
    // A scroll runs: a click on the page stops it instead of turning a page.
    bool (*running)();
    // The page is drawn as whole rows only, without the two rows more that
    // fill the bottom while the smooth scroll has moved it by part of a line.
    bool (*wholeRowsOnly)();
    // A step draws on the timer thread itself (a paint that finds it
    // drawing is put off), rather than on this one by message.
    bool (*stepDrawsOnTimerThread)();
    // A paint was asked for to show or erase the half-screen frame alone.
    bool (*framePaintPending)();
    // Draws such a paint; true when that was all the paint was for.
    bool (*paintFrameOnly)(HWND view);
    // After a full paint of `painted`: a frame it covered is drawn again.
    void (*paintAfterPage)(HDC dc, const RECT& painted);
    // The running scroll rewrites the page as a ring of rows (the wave):
    // every paint then draws the whole page in order.
    bool (*pageIsRing)();
    // The page was drawn (or is about to be) in order from its top line
    // after a jump, a new layout or a new book.
    void (*pageInOrder)();
    // Page Down or Page Up was pressed; `moved` when the page moved.
    void (*pageTurned)(bool moved);
    // Line Down and Line Up; true when the running scroll took the key.
    bool (*lineDown)();
    bool (*lineUp)();
    // Around a dialog of the view's own (find): a running scroll stands
    // still until it closes, then goes on unless it was stopped meanwhile.
    void (*pause)();
    void (*resume)();
    // The lines a minute the running scroll moves, or -1 when none runs.
    double (*linesPerMinute)();
};

extern ScrollHooks gScrollHooks;

// The hooks' pause for as long as it lives: the text stands still under a
// dialog and its messages; a scroll stopped meanwhile stays stopped.
class ScrollPause {
public:
    ScrollPause() { gScrollHooks.pause(); }
    ~ScrollPause() { gScrollHooks.resume(); }
    ScrollPause(const ScrollPause&) = delete;
    ScrollPause& operator=(const ScrollPause&) = delete;
};
