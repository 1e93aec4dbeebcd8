/*
 * Answers the view's questions about auto-scroll from gAutoScroll and gViewport, which are read
 * afresh at each call. The view reaches these functions through the pointers that installViewHooks
 * puts into gScrollHooks.
 */
#include "autoscroll/view_hooks.h"

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/half_screen.h"
#include "autoscroll/speed_levels.h"
#include "autoscroll/wave.h"
#include "view/scroll_hooks.h"
#include "view/viewport.h"

namespace {

bool running() { return gAutoScroll.autoScrollRunning; }

bool wholeRowsOnly() { return gAutoScroll.scrollMode == ScrollMode::Wave; }

// Of the steps only the smooth one draws on the timer thread; a half-screen
// cycle holds the guard while its frame is up, drawing nothing there.
bool stepDrawsOnTimerThread() { return gAutoScroll.timerMode == ScrollMode::Smooth; }

bool framePaintPending() { return gAutoScroll.frameShowPending || gAutoScroll.frameErasePending; }

bool pageIsRing() { return gAutoScroll.scrollMode == ScrollMode::Wave && gAutoScroll.autoScrollRunning; }

void pageTurned(bool moved)
{
    if (gAutoScroll.scrollMode == ScrollMode::Wave)
        gAutoScroll.waveRow = 1;
    if (moved)
        gAutoScroll.waveNextLine = gViewport.topLine + gViewport.visibleLines;
}

double linesPerMinute()
{
    // A negative speed tells a stopped scroll from a running one, whose speed is never below 0.
    if (!gAutoScroll.autoScrollRunning)
        return -1;
    return scrollLinesPerMinute(gAutoScroll.scrollMode, gAutoScroll.speedLevel, gViewport.lineHeight,
                                gViewport.visibleLines);
}

} // namespace

void installViewHooks()
{
    // The entries are matched by position, and several share one signature, so two of them swapped
    // would still compile.
    gScrollHooks = {running,           wholeRowsOnly, stepDrawsOnTimerThread, framePaintPending,
                    paintFrameOnly,    paintFrameAfterRepaint, pageIsRing,    keepWaveInStep,
                    pageTurned,        waveLineDown,  waveLineUp,
                    holdAutoScroll,    releaseAutoScroll, linesPerMinute};
}
