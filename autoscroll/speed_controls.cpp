// The speed steps and the slider, on the main thread.
#include <windows.h>
#include <commctrl.h>

#include "autoscroll/autoscroll.h"
#include "autoscroll/speed.h"
#include "res/resource.h"
#include "shell/app.h"

namespace {

uint32_t sliderPosition()
{
    return uint32_t(SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_GETPOS, 0, 0));
}

void setSliderPosition(uint32_t level)
{
    // TBM_SETPOS sends the parent no scroll notification, so a running scroll has to be re-timed
    // separately.
    SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_SETPOS, TRUE, LPARAM(level));
}

} // namespace

// Steps from where the slider stands, not from the stored level; at the mode's top level the
// running timer is left as it is.
void scrollFaster()
{
    gAutoScroll.speedLevel = sliderPosition();
    SetFocus(gApp.mainWindow);
    if (gAutoScroll.speedLevel >= topLevel(gAutoScroll.scrollMode))
        return;
    gAutoScroll.speedLevel = gAutoScroll.speedLevel + 1;
    setSliderPosition(gAutoScroll.speedLevel);
    SetFocus(gApp.mainWindow);
    if (gAutoScroll.autoScrollRunning)
        retimeAutoScroll();
}

void scrollSlower()
{
    gAutoScroll.speedLevel = sliderPosition();
    SetFocus(gApp.mainWindow);
    if (gAutoScroll.speedLevel <= 1)
        return;
    gAutoScroll.speedLevel = gAutoScroll.speedLevel - 1;
    // The new level is stored before the re-timing below, because the timer's period is computed
    // from speedLevel.
    setSliderPosition(gAutoScroll.speedLevel);
    SetFocus(gApp.mainWindow);
    if (gAutoScroll.autoScrollRunning)
        retimeAutoScroll();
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
    // The range goes first, since a trackbar keeps its position within the range in force: coming
    // from Smooth, level 61 would be cut to 20.
    SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, topLevel(mode)));
    // A remembered level outside the mode's range is brought in, so 0 becomes 1.
    gAutoScroll.speedLevel = clampLevel(mode, rememberedLevel(mode));
    setSliderPosition(gAutoScroll.speedLevel);
}
