/*
 * Turns a mode and a speed level into a timer period, and that period into a reading speed. The
 * level is clamped before it is used, so an out-of-range one still gives a valid plan and a valid
 * table index.
 */
#include <algorithm>

#include "autoscroll/speed_levels.h"

uint32_t topLevel(ScrollMode mode)
{
    return mode == ScrollMode::Smooth ? 20 : 61;
}

uint32_t clampLevel(ScrollMode mode, uint32_t level)
{
    return std::clamp<uint32_t>(level, 1, topLevel(mode));
}

const uint32_t SmoothPeriodTable[20] = {1000, 500, 200, 100, 66, 50, 40, 33, 28, 25,
                                        22,   20,  18,  17,  15, 14, 13, 12, 11, 10};

TimerPlan computeTimerPeriod(ScrollMode mode, uint32_t level, uint32_t maxTimerPeriod)
{
    level = clampLevel(mode, level);
    if (mode == ScrollMode::Smooth)
        return {SmoothPeriodTable[level - 1], 0};
    uint32_t period;
    if (mode == ScrollMode::HalfScreen) {
        // Level 1 gives 180000 ms and level 60 gives 3000; level 61 would give 0, so it shares the
        // 3000.
        period = (61 - level) * 3000;
        if (period == 0)
            period = 3000;
    } else {
        // Each level takes off 200 ms: 12000 at level 1, 200 at level 60, and 100 in place of the
        // 0 of level 61.
        period = (61 - level) * 1000 / 5;
        if (period == 0)
            period = 100;
    }
    if (period < maxTimerPeriod)
        return {period, 1};
    // A period equal to the largest is split too: the timer must be given
    // less than that.
    for (uint32_t n = 2;; ++n) {
        // With a largest period of 65535, 180000 ms becomes 3 ticks of 60000, since two of 90000
        // are still too long.
        if (period / n <= maxTimerPeriod)
            return {period / n, n};
    }
}

double scrollLinesPerMinute(ScrollMode mode, uint32_t level, uint32_t lineHeight, uint32_t visibleLines)
{
    // The period before any split: the split only cuts it into ticks.
    const TimerPlan plan = computeTimerPeriod(mode, level, UINT32_MAX);
    const double perMinute = 60000.0 / double(plan.period);
    if (mode == ScrollMode::Smooth)
        return perMinute / double(std::max<uint32_t>(lineHeight, 1));
    if (mode == ScrollMode::HalfScreen)
        return perMinute * double(visibleLines / 2);
    return perMinute;
}

char* formatDecimal(uint32_t value, char* buffer)
{
    // Ten digits hold the largest uint32_t. The lowest digit comes out first, hence the reversed
    // copy; the do-while still writes one digit for 0.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int k = 0; k < count; ++k)
        buffer[k] = digits[count - 1 - k];
    buffer[count] = '\0';
    return buffer;
}
