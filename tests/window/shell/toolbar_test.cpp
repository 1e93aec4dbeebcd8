// The toolbar panel of the real main window: where its controls are, the
// speed slider, and the keys, buttons and commands that step the speed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "autoscroll/autoscroll_state.h"
#include "base/app.h"
#include "res/resource.h"
#include "tests/window/harness.h"

namespace {

HWND control(int id)
{
    return GetDlgItem(gApp.panel, id);
}

struct Place {
    const char* name;
    int id;
    RECT rect; // in the panel's client coordinates
};

class PanelControls : public testing::TestWithParam<Place> {};

TEST_P(PanelControls, SitAtTheirPixelPlaces)
{
    ASSERT_NO_FATAL_FAILURE(zw::setMainClientSize(592, 254));
    HWND c = control(GetParam().id);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(zw::rectIn(c, gApp.panel), GetParam().rect);
}

const Place kPlaces[] = {
    {"Open", IDC_TB_OPEN, {5, 1, 29, 25}},
    {"Font", IDC_TB_FONT, {35, 1, 59, 25}},
    {"Colours", IDC_TB_COLOR, {62, 1, 86, 25}},
    {"Slower", IDC_TB_SLOWER, {95, 1, 119, 25}},
    {"Slider", IDC_TB_SPEED, {120, 0, 245, 20}},
    {"Faster", IDC_TB_FASTER, {245, 1, 269, 25}},
    {"Rate", IDC_TB_RATE, {275, 5, 305, 29}},
    {"Auto", IDC_TB_AUTOSCROLL, {305, 1, 355, 25}},
    {"Settings", IDC_TB_SETTINGS, {360, 1, 384, 25}},
};

INSTANTIATE_TEST_SUITE_P(Panel, PanelControls, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

struct ReadoutCase {
    int mainWidth;
    int x;
};

std::ostream& operator<<(std::ostream& os, const ReadoutCase& c)
{
    return os << "main client width " << c.mainWidth << ", readout x " << c.x;
}

class PercentReadout : public testing::TestWithParam<ReadoutCase> {};

// x is the panel's width (the main window's client width) less 50, never
// left of the settings button. The panel has a dialog frame, so its client
// area is narrower than the panel: measuring that instead puts the readout
// 6 pixels further left once it leaves x 400.
TEST_P(PercentReadout, FollowsThePanelWidthNotItsClientWidth)
{
    ASSERT_NO_FATAL_FAILURE(zw::setMainClientSize(GetParam().mainWidth, 254));
    ASSERT_EQ(zw::rectIn(gApp.panel, gApp.mainWindow).right, GetParam().mainWidth);
    const RECT r = zw::rectIn(control(IDC_TB_PERCENT), gApp.panel);
    EXPECT_EQ(r, (RECT{GetParam().x, 5, GetParam().x + 50, 29}));
}

INSTANTIATE_TEST_SUITE_P(Widths, PercentReadout,
                         testing::Values(ReadoutCase{300, 400}, ReadoutCase{449, 400}, ReadoutCase{450, 400},
                                         ReadoutCase{451, 401}, ReadoutCase{900, 850}),
                         [](const testing::TestParamInfo<ReadoutCase>& info) {
                             return "Main" + std::to_string(info.param.mainWidth);
                         });

TEST(Panel, IsAStripAcrossTheTop)
{
    ASSERT_NO_FATAL_FAILURE(zw::setMainClientSize(592, 254));
    EXPECT_EQ(zw::rectIn(gApp.panel, gApp.mainWindow), (RECT{0, 0, 592, 32}));
    EXPECT_EQ(GetParent(gApp.panel), gApp.mainWindow);
}

// A child with a plain dialog frame: no modal frame, which is a top-level
// dialog's and which Windows marks with WS_EX_DLGMODALFRAME.
TEST(Panel, IsAChildWithADialogFrame)
{
    const LONG style = GetWindowLongA(gApp.panel, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(gApp.panel, GWL_EXSTYLE);
    EXPECT_EQ(style & WS_CHILD, WS_CHILD);
    EXPECT_EQ(style & WS_DLGFRAME, WS_DLGFRAME);
    EXPECT_EQ(style & WS_BORDER, 0) << "a dialog frame without the border of a caption";
    EXPECT_EQ(style & DS_MODALFRAME, 0);
    EXPECT_EQ(exStyle & WS_EX_DLGMODALFRAME, 0);
}

// Starts at the top speed of the smooth mode, as a first start does.
class Speed : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(gAutoScroll.scrollMode.load(), ScrollMode::Smooth);
        setLevel(20);
    }
    void TearDown() override { setLevel(20); }

    static void setLevel(int level)
    {
        SendMessageA(control(IDC_TB_SPEED), TBM_SETPOS, TRUE, level);
        gAutoScroll.speedLevel = uint32_t(level);
    }
    static int sliderPosition() { return int(SendMessageA(control(IDC_TB_SPEED), TBM_GETPOS, 0, 0)); }
};

TEST_F(Speed, SliderRunsFromOneToTwentyWithATickEverywhere)
{
    HWND slider = control(IDC_TB_SPEED);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 20);
    EXPECT_EQ(SendMessageA(slider, TBM_GETNUMTICS, 0, 0), 20);
    EXPECT_EQ(sliderPosition(), int(gAutoScroll.speedLevel.load()));
}

struct Stepper {
    const char* name;
    int direction; // -1 slower, +1 faster
    void (*press)();
    // Slower at level 1 stops before it gives the focus back; only the key
    // and the command, which give it themselves, still do.
    bool focusBackAtTheEnd;
};

void keyLeft() { zw::pressKey(VK_LEFT); }
void keyRight() { zw::pressKey(VK_RIGHT); }
void clickSlower()
{
    SendMessageA(control(IDC_TB_SLOWER), BM_CLICK, 0, 0);
    zw::pump();
}
void clickFaster()
{
    SendMessageA(control(IDC_TB_FASTER), BM_CLICK, 0, 0);
    zw::pump();
}
void menuSlower()
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_SLOWER, 0);
    zw::pump();
}
void menuFaster()
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_FASTER, 0);
    zw::pump();
}

class SpeedSteps : public Speed, public testing::WithParamInterface<Stepper> {};

TEST_P(SpeedSteps, MoveTheSliderOneLevelAndStopAtTheEnds)
{
    const Stepper& s = GetParam();
    const int from = s.direction < 0 ? 20 : 1;
    const int to = s.direction < 0 ? 1 : 20;
    setLevel(from);
    for (int level = from; level != to;) {
        s.press();
        level += s.direction;
        ASSERT_EQ(sliderPosition(), level);
        ASSERT_EQ(gAutoScroll.speedLevel.load(), uint32_t(level));
        // The reader keeps the keys: the focus goes back to the main window.
        ASSERT_EQ(GetFocus(), gApp.mainWindow);
    }
    s.press();
    EXPECT_EQ(sliderPosition(), to);
    EXPECT_EQ(gAutoScroll.speedLevel.load(), uint32_t(to));
    if (s.focusBackAtTheEnd) {
        EXPECT_EQ(GetFocus(), gApp.mainWindow);
    }
}

const Stepper kSteppers[] = {
    {"LeftKey", -1, keyLeft, true},          {"RightKey", +1, keyRight, true},
    {"SlowerButton", -1, clickSlower, false}, {"FasterButton", +1, clickFaster, true},
    {"SlowerCommand", -1, menuSlower, true},  {"FasterCommand", +1, menuFaster, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, SpeedSteps, testing::ValuesIn(kSteppers),
                         [](const testing::TestParamInfo<Stepper>& info) { return std::string(info.param.name); });

TEST_F(Speed, SliderMovedByItsKeysSetsTheLevelAndGivesTheFocusBack)
{
    HWND slider = control(IDC_TB_SPEED);
    setLevel(10);
    SetFocus(slider);
    ASSERT_EQ(GetFocus(), slider);
    // Through the loop: the panel's dialog keys hand the arrow to the slider.
    PostMessageA(slider, WM_KEYDOWN, VK_LEFT, 1);
    PostMessageA(slider, WM_KEYUP, VK_LEFT, LPARAM(0xC0000001u));
    zw::pump();
    EXPECT_EQ(sliderPosition(), 9);
    EXPECT_EQ(gAutoScroll.speedLevel.load(), 9u);
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
    // The next arrow acts on the reader's speed keys, not on the slider.
    zw::pressKey(VK_RIGHT);
    EXPECT_EQ(sliderPosition(), 10);
    EXPECT_EQ(gAutoScroll.speedLevel.load(), 10u);
}

} // namespace
