// Starting and pacing auto-scroll through the real window: the height a
// view needs for the keys and commands, the speed steps while running, the
// slider, and a change of mode while the timer runs.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "base/app.h"
#include "res/resource.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

const char kWarning[] = "Автопрокрутка при высоте окна меньшей, чем 2 строки, работает некорректно!";

HWND control(int id)
{
    return GetDlgItem(gApp.panel, id);
}

int sliderPosition()
{
    return int(SendMessageA(control(IDC_TB_SPEED), TBM_GETPOS, 0, 0));
}

struct Command {
    const char* name;
    void (*give)();
};

const Command kCommands[] = {
    {"InsertKey", za::insertKey},
    {"Numpad0", za::numpadZero},
    {"MenuCommand", za::menuCommand},
    {"ViewMenuCommand", za::viewMenuCommand},
};

// What the warning box showed, read on the watcher's thread.
struct BoxSeen {
    std::vector<std::string> texts;
    bool exclamationIcon = false;
    RECT rect = {};
    RECT mainWindow = {};
};

BOOL CALLBACK collectChild(HWND child, LPARAM lParam)
{
    BoxSeen& seen = *reinterpret_cast<BoxSeen*>(lParam);
    char text[256] = {};
    GetWindowTextA(child, text, sizeof text);
    seen.texts.push_back(text);
    HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    if (icon && icon == LoadIconA(nullptr, IDI_EXCLAMATION))
        seen.exclamationIcon = true;
    return TRUE;
}

class AutoScrollHeight : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        zw::showDocument(za::shortLines(0, 60));
    }

    // Gives the command while a watcher answers the box it may show; the
    // caption of the box, or "" when none came.
    std::string giveWatched(void (*give)(), BoxSeen* seen = nullptr)
    {
        zw::DialogWatcher watcher(zd::cp1251Of(kMessageCaption).c_str(), IDOK, [seen](HWND box) {
            if (!seen)
                return;
            EnumChildWindows(box, collectChild, reinterpret_cast<LPARAM>(seen));
            GetWindowRect(box, &seen->rect);
            GetWindowRect(gApp.mainWindow, &seen->mainWindow);
        });
        give();
        const HWND box = watcher.finish();
        zw::pump();
        return box ? watcher.caption() : std::string();
    }
};

class HeightCommands : public AutoScrollHeight, public testing::WithParamInterface<Command> {};

TEST_P(HeightCommands, AViewUnderTwoLinesAndAPixelRefusesWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(sizeView(400, 2, 1));
    // Away from the middle of the screen, where a box of its own goes.
    RECT was = {};
    GetWindowRect(gApp.mainWindow, &was);
    SetWindowPos(gApp.mainWindow, nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    zw::pump();
    const uint32_t timer = gAutoScroll.timerId;
    BoxSeen seen;
    EXPECT_EQ(giveWatched(GetParam().give, &seen), "Сообщение от Zorvaline");
    SetWindowPos(gApp.mainWindow, nullptr, was.left, was.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    zw::pump();
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), kWarning), seen.texts.end());
    EXPECT_TRUE(seen.exclamationIcon);
    EXPECT_TRUE(zd::centredOn(seen.rect, seen.mainWindow)) << "box " << seen.rect << ", window " << seen.mainWindow;
    EXPECT_FALSE(running());
    EXPECT_EQ(gAutoScroll.timerId.load(), timer);
}

TEST_P(HeightCommands, AViewOfTwoLinesAndTwoPixelsStartsAndStops)
{
    ASSERT_NO_FATAL_FAILURE(sizeView(400, 2, 2));
    EXPECT_EQ(giveWatched(GetParam().give), "");
    EXPECT_TRUE(running());
    EXPECT_EQ(giveWatched(GetParam().give), "");
    EXPECT_FALSE(running());
}

// The height is a condition of starting only: a run in a view made too low
// stops from every road, without the warning.
TEST_P(HeightCommands, ARunInAViewMadeTooLowStopsWithoutAWarning)
{
    ASSERT_NO_FATAL_FAILURE(sizeView(400, 5, 7));
    clickAuto();
    ASSERT_TRUE(running());
    ASSERT_NO_FATAL_FAILURE(sizeView(400, 2, 1));
    const uint32_t timer = gAutoScroll.timerId;
    EXPECT_EQ(giveWatched(GetParam().give), "");
    EXPECT_FALSE(running());
    EXPECT_EQ(timeKillEvent(timer), UINT(TIMERR_NOCANDO)) << "the timer still runs";
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_STOPPED));
}

INSTANTIATE_TEST_SUITE_P(AutoScroll, HeightCommands, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

TEST_F(AutoScrollHeight, TheAutoButtonStartsAndStopsInAViewTooLowForTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(sizeView(400, 2, 1));
    EXPECT_EQ(giveWatched(clickAuto), "");
    EXPECT_TRUE(running());
    EXPECT_EQ(giveWatched(clickAuto), "");
    EXPECT_FALSE(running());
}

struct SpeedStep {
    const char* name;
    ScrollMode mode;
    uint32_t from;
    WPARAM key; // VK_LEFT slower, VK_RIGHT faster
    uint32_t level;
    uint32_t period;
    uint32_t ticksPerAction; // HalfScreen and Wave
    bool retimed;
};

class AutoScrollSpeed : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, 8, 7));
        zw::showDocument(za::shortLines(0, 400));
    }
};

class SpeedWhileRunning : public AutoScrollSpeed, public testing::WithParamInterface<SpeedStep> {};

TEST_P(SpeedWhileRunning, RetimesOnlyWhenTheLevelChanges)
{
    const SpeedStep& s = GetParam();
    useMode(s.mode, s.from);
    clickAuto();
    ASSERT_TRUE(running());
    const uint32_t before = gAutoScroll.timerId;
    zw::pressKey(s.key);
    EXPECT_EQ(sliderPosition(), int(s.level));
    EXPECT_EQ(gAutoScroll.speedLevel.load(), s.level);
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), s.period);
    if (s.mode != ScrollMode::Smooth) {
        EXPECT_EQ(gAutoScroll.ticksPerAction.load(), s.ticksPerAction);
    }
    EXPECT_TRUE(running());
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
    if (s.retimed) {
        EXPECT_NE(gAutoScroll.timerId.load(), before);
        // The old timer is gone: the system no longer knows its id.
        EXPECT_EQ(timeKillEvent(before), UINT(TIMERR_NOCANDO));
    } else {
        EXPECT_EQ(gAutoScroll.timerId.load(), before);
    }
    if (s.mode == ScrollMode::Smooth) {
        // The timer in place goes on moving the page.
        const uint32_t top = gViewport.topLine;
        const int y = gViewport.firstLineY;
        EXPECT_TRUE(zw::pumpUntil([&] { return gViewport.topLine != top || gViewport.firstLineY != y; },
                                  za::kPatience));
    }
}

const SpeedStep kSpeedSteps[] = {
    {"SmoothFaster", ScrollMode::Smooth, 10, VK_RIGHT, 11, 22, 0, true},
    {"SmoothSlower", ScrollMode::Smooth, 10, VK_LEFT, 9, 28, 0, true},
    {"SmoothFasterAtTop", ScrollMode::Smooth, 20, VK_RIGHT, 20, 10, 0, false},
    {"SmoothSlowerAtBottom", ScrollMode::Smooth, 1, VK_LEFT, 1, 1000, 0, false},
    {"HalfScreenFasterAtTop", ScrollMode::HalfScreen, 61, VK_RIGHT, 61, 3000, 1, false},
    {"HalfScreenSlower", ScrollMode::HalfScreen, 60, VK_LEFT, 59, 6000, 1, true},
    {"HalfScreenSlowerAtBottom", ScrollMode::HalfScreen, 1, VK_LEFT, 1, 60000, 3, false},
    {"HalfScreenFasterFromBottom", ScrollMode::HalfScreen, 1, VK_RIGHT, 2, 59000, 3, true},
    {"WaveFaster", ScrollMode::Wave, 59, VK_RIGHT, 60, 200, 1, true},
    {"WaveFasterAtTop", ScrollMode::Wave, 61, VK_RIGHT, 61, 100, 1, false},
    {"WaveSlowerAtBottom", ScrollMode::Wave, 1, VK_LEFT, 1, 12000, 1, false},
};

INSTANTIATE_TEST_SUITE_P(AutoScroll, SpeedWhileRunning, testing::ValuesIn(kSpeedSteps),
                         [](const testing::TestParamInfo<SpeedStep>& info) { return std::string(info.param.name); });

struct SliderMove {
    const char* name;
    ScrollMode mode;
    uint32_t from;
    int leftPresses; // Left keys given to the slider
    uint32_t level;
    uint32_t period;
    uint32_t ticksPerAction; // HalfScreen and Wave
};

class SliderWhileRunning : public AutoScrollSpeed, public testing::WithParamInterface<SliderMove> {};

// The slider is a speed control like Slower and Faster: a level moved to
// while the scroll runs takes effect at once, on a new timer.
TEST_P(SliderWhileRunning, RetimesAtOnce)
{
    const SliderMove& m = GetParam();
    useMode(m.mode, m.from);
    clickAuto();
    ASSERT_TRUE(running());
    const uint32_t timer = gAutoScroll.timerId;
    HWND slider = control(IDC_TB_SPEED);
    for (int k = 0; k < m.leftPresses; ++k) {
        SetFocus(slider);
        PostMessageA(slider, WM_KEYDOWN, VK_LEFT, 1);
        PostMessageA(slider, WM_KEYUP, VK_LEFT, LPARAM(0xC0000001u));
        zw::pump();
    }
    EXPECT_EQ(sliderPosition(), int(m.level));
    EXPECT_EQ(gAutoScroll.speedLevel.load(), m.level);
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
    EXPECT_TRUE(running());
    EXPECT_NE(gAutoScroll.timerId.load(), timer);
    EXPECT_EQ(timeKillEvent(timer), UINT(TIMERR_NOCANDO)) << "the old timer still runs";
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), m.period);
    if (m.mode != ScrollMode::Smooth) {
        EXPECT_EQ(gAutoScroll.ticksPerAction.load(), m.ticksPerAction);
    }
    // Faster goes on from the slider's level.
    zw::pressKey(VK_RIGHT);
    EXPECT_EQ(sliderPosition(), int(m.level + 1));
}

const SliderMove kSliderMoves[] = {
    {"SmoothThreeDown", ScrollMode::Smooth, 10, 3, 7, 40, 0},
    {"HalfScreenOneDown", ScrollMode::HalfScreen, 60, 1, 59, 6000, 1},
    {"HalfScreenToTheSplitBottom", ScrollMode::HalfScreen, 2, 1, 1, 60000, 3},
    {"WaveTwoDown", ScrollMode::Wave, 61, 2, 59, 400, 1},
};

INSTANTIATE_TEST_SUITE_P(AutoScroll, SliderWhileRunning, testing::ValuesIn(kSliderMoves),
                         [](const testing::TestParamInfo<SliderMove>& info) { return std::string(info.param.name); });

TEST_F(AutoScrollSpeed, TheSliderMovedWhileStoppedSetsTheLevelOnly)
{
    useMode(ScrollMode::Smooth, 10);
    const uint32_t timer = gAutoScroll.timerId;
    HWND slider = control(IDC_TB_SPEED);
    SetFocus(slider);
    PostMessageA(slider, WM_KEYDOWN, VK_LEFT, 1);
    PostMessageA(slider, WM_KEYUP, VK_LEFT, LPARAM(0xC0000001u));
    zw::pump();
    EXPECT_EQ(gAutoScroll.speedLevel.load(), 9u);
    EXPECT_FALSE(running());
    EXPECT_EQ(gAutoScroll.timerId.load(), timer);
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
}

// The settings dialog's part: the level of the mode being left is kept,
// the new mode is set, then the slider and the running timer follow it.
void changeModeTo(ScrollMode mode)
{
    rememberedLevel(gAutoScroll.scrollMode) = uint8_t(gAutoScroll.speedLevel.load());
    gAutoScroll.scrollMode = mode;
    applyModeChange();
    zw::pump();
}

int sliderMax()
{
    return int(SendMessageA(control(IDC_TB_SPEED), TBM_GETRANGEMAX, 0, 0));
}

TEST_F(AutoScrollSpeed, AModeChangeWhileRunningRetimesAndSetsUpTheNewMode)
{
    gAutoScroll.waveLevel = 1; // 12 s a row: the wave stays where it is put below
    useMode(ScrollMode::Smooth, 15);
    clickAuto();
    ASSERT_TRUE(running());
    ASSERT_EQ(gAutoScroll.timerPeriod.load(), 15u);

    changeModeTo(ScrollMode::HalfScreen);
    EXPECT_TRUE(running());
    EXPECT_EQ(sliderMax(), 61);
    EXPECT_EQ(sliderPosition(), 61);
    EXPECT_EQ(gAutoScroll.speedLevel.load(), 61u);
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), 3000u);
    EXPECT_EQ(gAutoScroll.actionCountdown.load(), 1u);

    changeModeTo(ScrollMode::Smooth);
    EXPECT_TRUE(running());
    EXPECT_EQ(sliderMax(), 20);
    EXPECT_EQ(sliderPosition(), 15);
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), 15u);

    // Into Wave from the middle of a line: the wave writes whole rows from
    // y 5, so the page it starts on is the page at rest, in step.
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.topLine >= 1 && gViewport.firstLineY <= 0; }, za::kPatience));
    changeModeTo(ScrollMode::Wave);
    // A smooth tick under way when the mode changed ends first.
    ASSERT_TRUE(za::timerThreadIdle());
    EXPECT_TRUE(running());
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), 12000u);
    EXPECT_EQ(gAutoScroll.waveNextLine.load(), gViewport.topLine + gViewport.visibleLines);
    EXPECT_EQ(gAutoScroll.waveRow.load(), 1u);
    EXPECT_EQ(gViewport.firstLineY.load(), 5);
    const zw::Shot shown(gApp.view);
    gViewport.firstLineY = 5;
    EXPECT_TRUE(za::samePixels(shown, za::repaintedView())) << "the wave starts on a page that is not at rest";
}

TEST_F(AutoScrollSpeed, AModeChangeWhileStoppedOnlySetsTheSlider)
{
    useMode(ScrollMode::Smooth, 15);
    const uint32_t timer = gAutoScroll.timerId;
    changeModeTo(ScrollMode::Wave);
    EXPECT_FALSE(running());
    EXPECT_EQ(sliderMax(), 61);
    EXPECT_EQ(sliderPosition(), 61);
    EXPECT_EQ(gAutoScroll.timerId.load(), timer);
    changeModeTo(ScrollMode::Smooth);
    EXPECT_EQ(sliderMax(), 20);
    EXPECT_EQ(sliderPosition(), 15);
}

} // namespace
