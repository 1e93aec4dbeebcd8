/*
 * Holds the program's one auto-scroll record and resets a wave's counters and seam flag in memory
 * only, so the repaint is left to the caller.
 */
#include "autoscroll/autoscroll_state.h"

#include "view/viewport.h"

AutoScroll gAutoScroll;

uint8_t& rememberedLevel(ScrollMode mode)
{
    switch (mode) {
    case ScrollMode::HalfScreen:
        return gAutoScroll.halfScreenLevel;
    case ScrollMode::Wave:
        return gAutoScroll.waveLevel;
    default:
        return gAutoScroll.smoothLevel;
    }
}

void putWaveInStep()
{
    gAutoScroll.waveNextLine = gViewport.topLine + gViewport.visibleLines;
    gAutoScroll.waveRow = 1;
}

void forgetWaveSeparator()
{
    gAutoScroll.separatorShown = false;
}

void keepWaveInStep()
{
    if (gAutoScroll.scrollMode == ScrollMode::Wave && gAutoScroll.autoScrollRunning) {
        putWaveInStep();
        forgetWaveSeparator();
    }
}
