// Figures, not checks: what one smooth step costs and how fast the real
// timer drives the smooth scroll at the top speed. Disabled by default; run
// with --gtest_also_run_disabled_tests --gtest_filter=AutoScrollMeasure*.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "autoscroll/control.h"
#include "base/app.h"
#include "engine/justify.h"
#include "res/resource.h"
#include "shell/startup.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

class AutoScrollMeasure : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(580, 20, 7));
        zw::showDocument(zw::paragraphs(400, 30));
    }
};

// The program's own message loop for `ms` milliseconds: a thread of ours
// ends it with a quit message.
void runProgramLoopFor(DWORD ms)
{
    const DWORD mainThread = GetCurrentThreadId();
    std::thread stopper([=] {
        Sleep(ms);
        PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    });
    runMessageLoop();
    stopper.join();
    zw::pump();
}

double nowMs()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return double(count.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// The drawing work of one step as the timer thread does it: the one-pixel
// scroll with its update region, then the bottom pixel row from its line.
void stepWork(uint32_t line, int width, int height)
{
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT bounds = {};
    ScrollWindowEx(gApp.view, 0, -1, nullptr, nullptr, update, &bounds, 0);
    RECT box = {};
    GetRgnBox(update, &box);
    DeleteObject(update);
    const ScreenLine screen = screenLine(gLineTable, gDocument, line);
    const uint8_t* bytes = gDocument.bytes + screen.start;
    const uint32_t drawn = prepareLine(bytes, screen.length, screen.endsParagraph, width - 10, gCharWidths, gAdvances);
    RECT row = {0, height - 1, width, height};
    ExtTextOutA(gFont.viewDc, 5, height - 1 - int(gViewport.lineHeight) + 1, ETO_CLIPPED | ETO_OPAQUE, &row,
                reinterpret_cast<const char*>(bytes), drawn, reinterpret_cast<const INT*>(gAdvances.entries));
}

TEST_F(AutoScrollMeasure, DISABLED_SmoothStepCostAndTheRateAtLevel20)
{
    // The readout over ten seconds of the real timer at 10 ms.
    za::MessageSpy rateSpy(GetDlgItem(gApp.panel, IDC_TB_RATE), {WM_SETTEXT});
    za::MessageSpy mainSpy(gApp.mainWindow, {UM_SYNCVIEW});
    const uint32_t top = gViewport.topLine;
    const int y = gViewport.firstLineY;
    clickAuto();
    const double begun = nowMs();
    runProgramLoopFor(10000);
    const uint32_t topAfter = gViewport.topLine;
    const int yAfter = gViewport.firstLineY;
    const double elapsed = nowMs() - begun;
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    const int pixels = (int(topAfter) - int(top)) * lineHeight() + (y - yAfter);
    std::printf("level 20 for %.0f ms: %d one-pixel steps, %.1f steps/s\n", elapsed, pixels,
                pixels * 1000.0 / elapsed);
    std::printf("rate readout:");
    for (const auto& r : rateSpy.of(WM_SETTEXT))
        std::printf(" %s", r.text.c_str());
    std::printf("\n");

    // The step's drawing alone, N times from a thread of its own, as the
    // timer's thread does it, with the guard held as a step holds it.
    const int n = 2000;
    const int width = width_;
    const int height = height_;
    const uint32_t line = std::min<uint32_t>(gViewport.topLine + 20, gViewport.lineCount - 1);
    double drawMs = 0;
    double syncMs = 0;
    std::atomic<bool> done{false};
    const DWORD mainThread = GetCurrentThreadId();
    int scrollResult = 0;
    int regionShape = 0;
    std::thread worker([&] {
        while (tryTakePaintGuard(kGuardStep) != kGuardIdle)
            Sleep(1);
        // What the platform reports for one step's scroll.
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        RECT bounds = {};
        scrollResult = ScrollWindowEx(gApp.view, 0, -1, nullptr, nullptr, update, &bounds, 0);
        RECT box = {};
        regionShape = GetRgnBox(update, &box);
        DeleteObject(update);
        const double t0 = nowMs();
        for (int k = 0; k < n; ++k)
            stepWork(line, width, height);
        drawMs = nowMs() - t0;
        // The main thread's part of a line that has gone: the scroll bar
        // and the percent readout, reached by a sent message.
        const double t1 = nowMs();
        for (int k = 0; k < 200; ++k)
            SendMessageA(gApp.mainWindow, UM_SYNCVIEW, 0, 0);
        syncMs = nowMs() - t1;
        releasePaintGuard();
        done = true;
        PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    });
    // Served by the program's own loop, as the timer thread's sends are.
    runMessageLoop();
    worker.join();
    zw::pump();
    std::printf("ScrollWindowEx gives %d, the update region's GetRgnBox %d (1 NULLREGION, 2 SIMPLEREGION)\n",
                scrollResult, regionShape);
    std::printf("one step's scroll and bottom row: %.1f us (%d steps in %.1f ms)\n", drawMs * 1000.0 / n, n, drawMs);
    std::printf("the sent update of scroll bar and readout: %.1f us each\n", syncMs * 1000.0 / 200);
    const double t2 = nowMs();
    for (int k = 0; k < 200; ++k)
        SendMessageA(gApp.mainWindow, UM_SYNCVIEW, 0, 0);
    std::printf("the same update on the main thread itself: %.1f us each\n", (nowMs() - t2) * 1000.0 / 200);
    za::repaintedView();
    EXPECT_GT(pixels, 0);
}

} // namespace
