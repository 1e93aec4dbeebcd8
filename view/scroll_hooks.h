// What the view tells hands-free reading, and asks of it. The view knows
// nothing of auto-scroll: auto-scroll fills these in at start, and until
// then each answers as if no scroll ran.
//
// The timer thread's side of the seam. While a scroll runs, its tick on
// the multimedia timer's thread reads gViewport (topLine, visibleLines,
// lineCount, lineHeight, firstLineY, viewWidth, viewHeight), gDocument,
// gLineTable, gCharWidths and gFont, writes topLine, firstLineY and
// gAdvances, and draws on gFont.viewDc (ScrollWindowEx, ExtTextOutA,
// FillRect, Polyline) — only the smooth step does so; the half-screen and
// wave steps send their drawing to the main thread and wait. It does all of
// this only while it holds gPaintGuard at kGuardStep (view/paint_guard.h);
// the main thread holds the guard at kGuardMain while it paints, moves the
// page or replaces any of these. No other lock exists between them.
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
};

extern ScrollHooks gScrollHooks;
