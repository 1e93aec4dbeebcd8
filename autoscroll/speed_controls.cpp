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
    SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_SETPOS, TRUE, LPARAM(level));
}

} // namespace

void scrollFaster()
{
    gSpeedLevel = sliderPosition();
    SetFocus(gApp.mainWindow);
    if (gSpeedLevel >= topLevel(gScrollMode))
        return;
    gSpeedLevel = gSpeedLevel + 1;
    setSliderPosition(gSpeedLevel);
    SetFocus(gApp.mainWindow);
    if (gAutoScrollRunning)
        retimeAutoScroll();
}

void scrollSlower()
{
    gSpeedLevel = sliderPosition();
    SetFocus(gApp.mainWindow);
    if (gSpeedLevel <= 1)
        return;
    gSpeedLevel = gSpeedLevel - 1;
    setSliderPosition(gSpeedLevel);
    SetFocus(gApp.mainWindow);
    if (gAutoScrollRunning)
        retimeAutoScroll();
}

void applyModeToSlider()
{
    const ScrollMode mode = gScrollMode;
    SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, topLevel(mode)));
    gSpeedLevel = clampLevel(mode, rememberedLevel(mode));
    setSliderPosition(gSpeedLevel);
}
