// Figures, not checks: how long a font step, entering and leaving full
// screen and a DPI change take on a big book, from the command to the new
// page painted, beside the open of the same book. The book is named by
// ZORVA_LARGE_BOOK; bench/comfort_times.sh makes one and runs this.
// Disabled by default; run with
// --gtest_also_run_disabled_tests --gtest_filter=ComfortMeasure.*
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/dpi.h"
#include "base/messages.h"
#include "res/resource.h"
#include "shell/full_screen.h"
#include "shell/pending_open.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

using Clock = std::chrono::steady_clock;

// From the sending to the page painted: the layout runs inside the message.
double timeSent(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto t0 = Clock::now();
    SendMessageW(gApp.mainWindow, message, wParam, lParam);
    UpdateWindow(gApp.view);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    zw::pump();
    return ms;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

class ComfortMeasure : public zb::BookTest {
protected:
    void TearDown() override
    {
        if (gFullScreen.on)
            zb::command(IDM_FULLSCREEN);
        zw::restoreDefaultLook();
        zb::BookTest::TearDown();
    }
};

TEST_F(ComfortMeasure, DISABLED_StepsOnTheBookNamedInZorvaLargeBook)
{
    const char* named = std::getenv("ZORVA_LARGE_BOOK");
    if (!named || !*named)
        GTEST_SKIP() << "no book named in ZORVA_LARGE_BOOK";
    requestOpen(named);
    const double open = timeSent(UM_OPENPENDING, 0, 0);
    ASSERT_TRUE(gViewport.documentShown.load());
    ASSERT_GT(gDocument.length, 1u << 20) << "the book did not open";
    for (int k = 0; k < 20; ++k)
        zw::pressKey(VK_NEXT);

    constexpr int kRounds = 5;
    std::vector<double> bigger, smaller, enter, leave, dpiUp, dpiBack;
    RECT start = {};
    GetWindowRect(gApp.mainWindow, &start);
    const UINT from = gApp.dpi;
    const UINT to = from == 96 ? 144 : 96;
    for (int round = 0; round < kRounds; ++round) {
        bigger.push_back(timeSent(WM_COMMAND, IDM_ACCEL_FONT_BIGGER, 0));
        smaller.push_back(timeSent(WM_COMMAND, IDM_ACCEL_FONT_SMALLER, 0));
        enter.push_back(timeSent(WM_COMMAND, IDM_ACCEL_FULLSCREEN, 0));
        leave.push_back(timeSent(WM_COMMAND, IDM_ACCEL_FULLSCREEN, 0));
        RECT suggested = {start.left, start.top, start.left + MulDiv(start.right - start.left, int(to), int(from)),
                          start.top + MulDiv(start.bottom - start.top, int(to), int(from))};
        dpiUp.push_back(timeSent(WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested)));
        RECT back = start;
        dpiBack.push_back(timeSent(WM_DPICHANGED, MAKEWPARAM(from, from), reinterpret_cast<LPARAM>(&back)));
    }
    std::printf("book %.0f MB, %u lines: open %.0f ms; medians of %d: font bigger %.0f ms, smaller %.0f ms, "
                "full screen on %.0f ms, off %.0f ms, DPI %u to %u %.0f ms, back %.0f ms\n",
                gDocument.length / 1e6, unsigned(gViewport.lineCount.load()), open, kRounds, median(bigger),
                median(smaller), median(enter), median(leave), from, to, median(dpiUp), median(dpiBack));
}

} // namespace
