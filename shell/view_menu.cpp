/*
 * Carries out the view commands and keeps the menu's check marks in step with the full screen and
 * night page flags, turning wheel movement into font commands.
 */
#include "shell/view_menu.h"

#include "base/app.h"
#include "base/command.h"
#include "res/resource.h"
#include "shell/full_screen.h"
#include "view/font.h"
#include "view/night_page.h"

namespace {

// What a fine wheel gave short of a notch, kept for the next turn.
int gWheelParts = 0;

} // namespace

void showViewMarks()
{
    if (!gApp.menu)
        return;
    CheckMenuItem(gApp.menu, IDM_FULLSCREEN, MF_BYCOMMAND | (gFullScreen.on ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(gApp.menu, IDM_NIGHT, MF_BYCOMMAND | (gNight.on ? MF_CHECKED : MF_UNCHECKED));
}

void onNightCommand()
{
    toggleNightPage();
    showViewMarks();
    refreshStatusStrip();
}

void onFontStep(bool bigger)
{
    stepFontSize(bigger);
}

void onCtrlWheel(int delta)
{
    if ((delta > 0) != (gWheelParts > 0))
        gWheelParts = 0;
    // Fine deltas add up until they make a notch of 120: three of 50 give one step and leave 30.
    // Division rounds towards zero, so both directions behave alike.
    gWheelParts += delta;
    const int steps = gWheelParts / WHEEL_DELTA;
    gWheelParts -= steps * WHEEL_DELTA;
    for (int k = steps > 0 ? steps : -steps; k > 0; --k)
        runCommand(steps > 0 ? IDM_ACCEL_FONT_BIGGER : IDM_ACCEL_FONT_SMALLER);
}
