// The speed steps and the slider, on the main thread.
#include <windows.h>
#include <commctrl.h>

#include "autoscroll/speed_controls.h"

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/speed_levels.h"
#include "base/app.h"
#include "res/resource.h"

namespace {

void setSliderPosition(uint32_t level)
{
    SendDlgItemMessageW(gApp.panel, IDC_TB_SPEED, TBM_SETPOS, TRUE, LPARAM(level));
}

// The level is the state's; the slider is only set from it.
void stepLevel(int step)
{
    SetFocus(gApp.mainWindow);
    const uint32_t level = gAutoScroll.speedLevel;
    if (step > 0 ? level >= topLevel(gAutoScroll.scrollMode) : level <= 1)
        return;
    gAutoScroll.speedLevel = level + step;
    setSliderPosition(gAutoScroll.speedLevel);
    if (gAutoScroll.autoScrollRunning)
        retimeAutoScroll();
}

} // namespace

void scrollFaster()
{
    stepLevel(1);
}

void scrollSlower()
{
    stepLevel(-1);
}

void takeSliderLevel(uint32_t level)
{
    // A drag tells every step and its end: only a new level re-times.
    const bool changed = level != gAutoScroll.speedLevel;
    gAutoScroll.speedLevel = level;
    SetFocus(gApp.mainWindow);
    if (changed && gAutoScroll.autoScrollRunning)
        retimeAutoScroll();
}

void applyModeToSlider()
{
    const ScrollMode mode = gAutoScroll.scrollMode;
    SendDlgItemMessageW(gApp.panel, IDC_TB_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, topLevel(mode)));
    gAutoScroll.speedLevel = clampLevel(mode, rememberedLevel(mode));
    setSliderPosition(gAutoScroll.speedLevel);
}
