// Starting, stopping and pacing auto-scroll, and the timer's tick.
#include "autoscroll/autoscroll.h"

#include <mmsystem.h>

#include "autoscroll/speed.h"
#include "autoscroll/wave.h"
#include "res/resource.h"
#include "shell/app.h"
#include "shell/modal_turn.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"

std::atomic<uint32_t> gTimerId{0};
std::atomic<uint32_t> gTimerPeriod{0};
std::atomic<uint32_t> gTicksPerAction{1};
std::atomic<uint32_t> gActionCountdown{1};

void setRateReadout(uint32_t value)
{
    char text[12];
    SetDlgItemTextA(gApp.panel, IDC_TB_RATE, formatDecimal(value, text));
}

namespace {

constexpr UINT kTimerResolution = 10;

// Set while a tick runs, so the main thread can wait for it at shutdown.
std::atomic<bool> gTickRunning{false};
// From shutdown on no tick and no handler touches anything.
std::atomic<bool> gClosing{false};
// The mode the running timer was set for, stored after its id. A tick acts
// only for the timer and the mode in force: when the settings dialog has
// just changed the mode, ticks of the old timer, which may still come while
// the new one is set, must not act at the old pace in the new mode.
std::atomic<ScrollMode> gTimerMode{ScrollMode::Smooth};
HANDLE gTickEnded = CreateEventA(nullptr, TRUE, TRUE, nullptr);

void CALLBACK autoScrollTick(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

uint32_t setTimer()
{
    const TimerPlan plan = computeTimerPeriod(gScrollMode, gSpeedLevel, gApp.maxTimerPeriod);
    if (plan.ticksPerAction != 0) {
        gTicksPerAction = plan.ticksPerAction;
        if (plan.ticksPerAction > 1)
            gActionCountdown = plan.ticksPerAction;
    }
    gTimerPeriod = plan.period;
    return timeSetEvent(plan.period, kTimerResolution, autoScrollTick, 0, TIME_PERIODIC);
}

// The id first, then the mode: a tick that finds the new mode also finds
// the new id (it reads them the other way round).
void armTimer()
{
    gTimerId = setTimer();
    gTimerMode = gScrollMode.load();
}

void redrawAutoButton()
{
    // A new image makes the owner-drawn button draw itself again.
    HWND button = GetDlgItem(gApp.panel, IDC_TB_AUTOSCROLL);
    if (!button)
        return;
    HBITMAP stopped = static_cast<HBITMAP>(
        LoadImageA(gApp.instance, MAKEINTRESOURCEA(IDB_AUTO_STOPPED), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(stopped));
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
    const ScrollMode mode = gScrollMode;
    if (mode != gTimerMode || id != gTimerId)
        return;
    bool act = true;
    if (mode != ScrollMode::Smooth) {
        const uint32_t left = gActionCountdown.load();
        gActionCountdown = left > 1 ? left - 1 : 0;
        act = gActionCountdown == 0;
    }
    if (act) {
        if (tryTakePaintGuard(kGuardStep) != kGuardIdle) {
            // The main thread took it a moment ago: act on the next tick.
            if (mode != ScrollMode::Smooth)
                gActionCountdown = 1;
        } else if (mode == ScrollMode::Smooth) {
            smoothTick();
        } else {
            if (mode == ScrollMode::HalfScreen)
                halfScreenTick();
            else
                waveTick();
            gActionCountdown = gTicksPerAction.load();
        }
    }
}

void CALLBACK autoScrollTick(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    gTickRunning = true;
    ResetEvent(gTickEnded);
    if (!gClosing)
        runTick(id);
    gTickRunning = false;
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
    gViewport.firstLineY = kTopMargin;
    if (mode == ScrollMode::Wave) {
        putWaveInStep();
        forgetWaveSeparator();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    gActionCountdown = 1;
}

} // namespace

void startAutoScroll()
{
    gAutoScrollRunning = true;
    setUpMode(gScrollMode);
    armTimer();
    keepDisplayOn(true);
    SetFocus(gApp.mainWindow);
}

void stopAutoScroll()
{
    timeKillEvent(gTimerId);
    setRateReadout(0);
    gAutoScrollRunning = false;
    if (gScrollMode == ScrollMode::Wave)
        InvalidateRect(gApp.view, nullptr, FALSE);
    else
        SendMessageA(gApp.mainWindow, UM_FRAMEHIDE, 0, 0);
    keepDisplayOn(false);
    SetFocus(gApp.mainWindow);
}

void haltAutoScroll()
{
    timeKillEvent(gTimerId);
    gAutoScrollRunning = false;
    redrawAutoButton();
    PostMessageA(gApp.mainWindow, UM_AUTOSCROLLENDED, 0, 0);
}

void onAutoScrollEnded()
{
    if (!gAutoScrollRunning)
        keepDisplayOn(false);
}

void retimeAutoScroll()
{
    const uint32_t old = gTimerId;
    // The new timer exists before the old one goes; a late tick of the old
    // one is known by its id.
    armTimer();
    timeKillEvent(old);
}

void applyModeChange()
{
    applyModeToSlider();
    if (!gAutoScrollRunning)
        return;
    setUpMode(gScrollMode);
    gActionCountdown = 1;
    retimeAutoScroll();
}

void toggleAutoScroll()
{
    RECT client = {};
    GetClientRect(gApp.view, &client);
    if (uint32_t(client.bottom / 2) > gViewport.lineHeight) {
        SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
        return;
    }
    const ModalTurn turn;
    if (turn.granted())
        MessageBoxA(gApp.mainWindow, "Автопрокрутка при высоте окна меньшем, чем 2 строки работает некорректно!",
                    kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

void startStopAutoScroll()
{
    if (!gAutoScrollRunning)
        startAutoScroll();
    else
        stopAutoScroll();
    SetFocus(gApp.mainWindow);
    InvalidateRect(GetDlgItem(gApp.panel, IDC_TB_AUTOSCROLL), nullptr, FALSE);
}

bool autoScrollClosing()
{
    return gClosing;
}

void stopTimerForShutdown()
{
    gClosing = true;
    if (gAutoScrollRunning) {
        timeKillEvent(gTimerId);
        gAutoScrollRunning = false;
        keepDisplayOn(false);
    }
    // A tick under way may be waiting on this thread: serve it until it ends.
    while (gTickRunning) {
        MsgWaitForMultipleObjects(1, &gTickEnded, FALSE, 100, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void syncViewFromTick()
{
    syncScrollBar();
}
