// Starting, stopping and pacing auto-scroll, and the timer's tick.
#include "autoscroll/control.h"

#include <mmsystem.h>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/half_screen.h"
#include "autoscroll/smooth.h"
#include "autoscroll/speed_controls.h"
#include "autoscroll/speed_levels.h"
#include "autoscroll/wave.h"
#include "base/app.h"
#include "base/message_box.h"
#include "base/modal_turn.h"
#include "base/wide_text.h"
#include "res/resource.h"
#include "view/find.h"
#include "view/paint_guard.h"
#include "view/reading_time.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

void setRateReadout(uint32_t value)
{
    char text[12];
    SetDlgItemTextW(gApp.panel, IDC_TB_RATE, widenCp1251(formatDecimal(value, text)).c_str());
}

namespace {

constexpr UINT kTimerResolution = 10;

// Signalled whenever no tick runs.
HANDLE gTickEnded = CreateEventW(nullptr, TRUE, TRUE, nullptr);

void CALLBACK autoScrollTick(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

uint32_t setTimer()
{
    const TimerPlan plan = computeTimerPeriod(gAutoScroll.scrollMode, gAutoScroll.speedLevel, gApp.maxTimerPeriod);
    if (plan.ticksPerAction != 0) {
        gAutoScroll.ticksPerAction = plan.ticksPerAction;
        if (plan.ticksPerAction > 1)
            gAutoScroll.actionCountdown = plan.ticksPerAction;
    }
    gAutoScroll.timerPeriod = plan.period;
    return timeSetEvent(plan.period, kTimerResolution, autoScrollTick, 0, TIME_PERIODIC);
}

// The id first, then the mode: a tick that finds the new mode also finds
// the new id (it reads them the other way round).
void armTimer()
{
    gAutoScroll.timerId = setTimer();
    gAutoScroll.timerMode = gAutoScroll.scrollMode.load();
}

void redrawAutoButton()
{
    // A new image makes the owner-drawn button draw itself again.
    HWND button = GetDlgItem(gApp.panel, IDC_TB_AUTOSCROLL);
    if (!button)
        return;
    HBITMAP stopped = static_cast<HBITMAP>(
        LoadImageW(gApp.instance, MAKEINTRESOURCEW(IDB_AUTO_STOPPED), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(stopped));
    InvalidateRect(button, nullptr, FALSE);
    if (stopped)
        DeleteObject(stopped);
}

// Hands-free reading must not be cut off by the screen saver. The request
// belongs to the thread that makes it: always the main thread.
void keepDisplayOn(bool on)
{
    SetThreadExecutionState(on ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS);
}

void runTick(UINT id)
{
    if (gPaintGuard == kGuardMain)
        return;
    // Read before the timer is checked: a cycle ended after the check is
    // then known by its number.
    const uint32_t cycle = halfScreenCycle();
    if (!gAutoScroll.autoScrollRunning || gAutoScroll.held)
        return;
    const ScrollMode mode = gAutoScroll.scrollMode;
    if (mode != gAutoScroll.timerMode || id != gAutoScroll.timerId)
        return;
    bool act = true;
    if (mode != ScrollMode::Smooth) {
        const uint32_t left = gAutoScroll.actionCountdown.load();
        gAutoScroll.actionCountdown = left > 1 ? left - 1 : 0;
        act = gAutoScroll.actionCountdown == 0;
    }
    if (act) {
        if (tryTakePaintGuard(kGuardStep) != kGuardIdle) {
            // The main thread took it a moment ago: act on the next tick.
            if (mode != ScrollMode::Smooth)
                gAutoScroll.actionCountdown = 1;
        } else if (mode == ScrollMode::Smooth) {
            smoothTick();
        } else {
            if (mode == ScrollMode::HalfScreen) {
                if (halfScreenTick(cycle))
                    releasePaintGuard();
            } else
                waveTick();
            gAutoScroll.actionCountdown = gAutoScroll.ticksPerAction.load();
        }
    }
}

void CALLBACK autoScrollTick(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    gAutoScroll.tickRunning = true;
    ResetEvent(gTickEnded);
    if (!gAutoScroll.closing)
        runTick(id);
    gAutoScroll.tickRunning = false;
    SetEvent(gTickEnded);
}

} // namespace

namespace {

// HalfScreen and Wave work on whole rows from the top margin: a page left
// in mid-line by Smooth is put back at rest and painted in order.
void setUpMode(ScrollMode mode)
{
    if (mode == ScrollMode::Smooth)
        return;
    gViewport.firstLineY = topMargin();
    keepWaveInStep();
    InvalidateRect(gApp.view, nullptr, FALSE);
    gAutoScroll.actionCountdown = 1;
}

} // namespace

void startAutoScroll()
{
    // The steps draw rows without the highlight: a run starts without a match.
    dropFoundText();
    gAutoScroll.autoScrollRunning = true;
    setUpMode(gAutoScroll.scrollMode);
    armTimer();
    keepDisplayOn(true);
    SetFocus(gApp.mainWindow);
    showReadingTime();
}

void stopAutoScroll()
{
    timeKillEvent(gAutoScroll.timerId);
    setRateReadout(0);
    gAutoScroll.autoScrollRunning = false;
    // Nothing moves after a stop: a half-screen cycle under way ends here.
    endHalfScreenCycle();
    if (gAutoScroll.scrollMode == ScrollMode::Wave) {
        // The wave's place is the row it wrote last; at rest it is the top line.
        settleShownPlace();
        InvalidateRect(gApp.view, nullptr, FALSE);
    } else {
        SendMessageW(gApp.mainWindow, UM_FRAMEHIDE, 0, 0);
    }
    keepDisplayOn(false);
    SetFocus(gApp.mainWindow);
    showReadingTime();
}

void haltAutoScroll()
{
    timeKillEvent(gAutoScroll.timerId);
    gAutoScroll.autoScrollRunning = false;
    redrawAutoButton();
    PostMessageW(gApp.mainWindow, UM_AUTOSCROLLENDED, 0, 0);
}

void onAutoScrollEnded()
{
    if (!gAutoScroll.autoScrollRunning)
        keepDisplayOn(false);
    // Whatever the mode, the readout shows the page the run stopped on.
    syncScrollBar();
}

void retimeAutoScroll()
{
    const uint32_t old = gAutoScroll.timerId;
    // The new timer exists before the old one goes; a late tick of the old
    // one is known by its id.
    armTimer();
    timeKillEvent(old);
    showReadingTime();
}

void pauseAutoScroll()
{
    if (!gAutoScroll.autoScrollRunning)
        return;
    // Ticks of the old timer still on their way find another id.
    const uint32_t old = gAutoScroll.timerId;
    gAutoScroll.timerId = 0;
    timeKillEvent(old);
    endHalfScreenCycle();
}

void resumeAutoScroll()
{
    if (!gAutoScroll.autoScrollRunning)
        return;
    gAutoScroll.actionCountdown = 1;
    retimeAutoScroll();
}

void holdAutoScroll()
{
    if (gAutoScroll.holdDepth++ == 0)
        gAutoScroll.held = true;
}

void releaseAutoScroll()
{
    if (gAutoScroll.holdDepth > 0 && --gAutoScroll.holdDepth == 0)
        gAutoScroll.held = false;
}

void applyModeChange()
{
    applyModeToSlider();
    if (!gAutoScroll.autoScrollRunning)
        return;
    setUpMode(gAutoScroll.scrollMode);
    gAutoScroll.actionCountdown = 1;
    retimeAutoScroll();
    // After the new timer: a tick that finds the new cycle finds it too.
    endHalfScreenCycle();
    // The other modes repaint the whole page; Smooth scrolls what is there.
    if (gAutoScroll.scrollMode == ScrollMode::Smooth)
        SendMessageW(gApp.mainWindow, UM_FRAMEHIDE, 0, 0);
}

void toggleAutoScroll()
{
    // The height matters to a start only: a run must stop in any window.
    if (gAutoScroll.autoScrollRunning) {
        startStopAutoScroll();
        return;
    }
    RECT client = {};
    GetClientRect(gApp.view, &client);
    if (uint32_t(client.bottom / 2) > gViewport.lineHeight) {
        startStopAutoScroll();
        return;
    }
    const ModalTurn turn;
    if (turn.granted())
        messageBox(gApp.mainWindow, L"Автопрокрутка при высоте окна меньшей, чем 2 строки, работает некорректно!",
                   kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

void startStopAutoScroll()
{
    if (!gAutoScroll.autoScrollRunning)
        startAutoScroll();
    else
        stopAutoScroll();
    SetFocus(gApp.mainWindow);
    InvalidateRect(GetDlgItem(gApp.panel, IDC_TB_AUTOSCROLL), nullptr, FALSE);
}

bool autoScrollClosing()
{
    return gAutoScroll.closing;
}

void stopTimerForShutdown()
{
    gAutoScroll.closing = true;
    if (gAutoScroll.autoScrollRunning) {
        timeKillEvent(gAutoScroll.timerId);
        gAutoScroll.autoScrollRunning = false;
        keepDisplayOn(false);
    }
    // A tick under way may be waiting on this thread: serve it until it ends.
    while (gAutoScroll.tickRunning) {
        MsgWaitForMultipleObjects(1, &gTickEnded, FALSE, 100, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void syncViewFromTick()
{
    syncScrollBar();
}
