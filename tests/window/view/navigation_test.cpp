// Navigation through the real main window: keys, wheel, scroll bar, Back
// and clicks in the view, each checked on the top line, the scroll bar and
// the percent readout together.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

using zw::expectShown;
using zw::pressKey;
using zw::pump;

// 300 lines of 13 bytes in a view of exactly 30 lines (7 pixels to spare,
// an odd height): a page moves 29 lines, a line at the top shows
// top * 100 / 300 percent, the end is line 271.
class Navigation : public testing::Test {
protected:
    void SetUp() override
    {
        lineHeight_ = int(gViewport.lineHeight);
        viewHeight_ = 30 * lineHeight_ + 7;
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, viewHeight_));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(300)));
        ASSERT_EQ(gViewport.lineCount.load(), 300u);
        ASSERT_EQ(gViewport.visibleLines.load(), 30u);
    }

    static void startAt(int top)
    {
        zw::dragThumbTo(top);
        ASSERT_EQ(gViewport.topLine.load(), uint32_t(top));
    }

    int lineHeight_ = 0;
    int viewHeight_ = 0;
};

TEST_F(Navigation, StartsAtTheTopWithTheWholeRangeOnTheScrollBar)
{
    expectShown(0, "0%");
    const zw::ScrollState s = zw::scrollState();
    EXPECT_EQ(s.max, 300);
    EXPECT_EQ(s.page, 30u);
}

struct Step {
    WPARAM key;
    uint32_t top;
    const char* percent;
};

struct KeyCase {
    const char* name;
    int start;
    std::vector<Step> steps;
};

class NavigationKeys : public Navigation, public testing::WithParamInterface<KeyCase> {};

TEST_P(NavigationKeys, MoveTheTopLineAndTheScrollBarAndTheReadout)
{
    ASSERT_NO_FATAL_FAILURE(startAt(GetParam().start));
    int n = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++ << ", key 0x" << std::hex << step.key);
        pressKey(step.key);
        expectShown(step.top, step.percent);
    }
}

// 29 * 100 / 300 is 9.67: the readout truncates.
const KeyCase kKeyCases[] = {
    {"PagesMoveOneLessThanTheView", 0,
     {{VK_NEXT, 29, "9%"}, {VK_SPACE, 58, "19%"}, {VK_PRIOR, 29, "9%"}, {VK_PRIOR, 0, "0%"}, {VK_PRIOR, 0, "0%"}}},
    {"PageUpNearTheTopStopsAtZero", 10, {{VK_PRIOR, 0, "0%"}}},
    {"LinesMoveOneAndStopAtTheTop", 2,
     {{VK_DOWN, 3, "1%"}, {VK_UP, 2, "0%"}, {VK_UP, 1, "0%"}, {VK_UP, 0, "0%"}, {VK_UP, 0, "0%"}}},
    {"EndLeavesTheBottomRowBlank", 0,
     {{VK_END, 271, "100%"}, {VK_DOWN, 271, "100%"}, {VK_NEXT, 271, "100%"}, {VK_SPACE, 271, "100%"},
      {VK_UP, 270, "90%"}, {VK_DOWN, 271, "100%"}, {VK_HOME, 0, "0%"}}},
    {"PageDownNearTheEndStopsAtTheEnd", 250, {{VK_NEXT, 271, "100%"}, {VK_NEXT, 271, "100%"}}},
    {"LineDownStopsAtTheEnd", 270, {{VK_DOWN, 271, "100%"}, {VK_DOWN, 271, "100%"}}},
    {"OtherKeysDoNothing", 100, {{'X', 100, "33%"}, {VK_RETURN, 100, "33%"}, {VK_TAB, 100, "33%"}, {VK_F5, 100, "33%"}}},
};

INSTANTIATE_TEST_SUITE_P(Keys, NavigationKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The wheel's lines per notch, set for a test and put back after it.
class WheelLines {
public:
    explicit WheelLines(UINT lines)
    {
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &saved_, 0);
        set_ = SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0) != 0;
    }
    ~WheelLines() { SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, saved_, nullptr, 0); }
    bool set() const { return set_; }

private:
    UINT saved_ = 3;
    bool set_ = false;
};

struct WheelTurn {
    short delta;
    uint32_t top; // after the message
};

struct WheelCase {
    const char* name;
    UINT lines; // the system's lines per notch, or WHEEL_PAGESCROLL
    bool toView; // where the mouse is; the view passes it on
    std::vector<WheelTurn> turns;
};

class NavigationWheel : public Navigation, public testing::WithParamInterface<WheelCase> {};

// From line 100: a notch of 120 moves the system's lines, a fine wheel's
// small deltas add up until they make a line, and a turn the other way
// starts afresh.
TEST_P(NavigationWheel, FollowsTheSystemsLinesPerNotch)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    const WheelCase& c = GetParam();
    const WheelLines setting(c.lines);
    ASSERT_TRUE(setting.set());
    UINT read = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &read, 0));
    ASSERT_EQ(read, c.lines);
    for (size_t k = 0; k < c.turns.size(); ++k) {
        SCOPED_TRACE("message " + std::to_string(k) + ", delta " + std::to_string(c.turns[k].delta));
        PostMessageA(c.toView ? gApp.view : gApp.mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.turns[k].delta)),
                     MAKELPARAM(100, 200));
        pump();
        EXPECT_EQ(gViewport.topLine.load(), c.turns[k].top);
        EXPECT_EQ(zw::scrollState().pos, int(c.turns[k].top));
    }
}

const WheelCase kWheelCases[] = {
    {"ThreeLinesANotchDown", 3, false, {{-120, 103}, {-120, 106}}},
    {"ThreeLinesANotchUp", 3, false, {{120, 97}}},
    {"TwoNotchesInOneMessage", 3, false, {{-240, 106}}},
    {"FineWheelThreeTimes40", 3, false, {{-40, 101}, {-40, 102}, {-40, 103}}},
    {"FineWheelOneLineANotch", 1, false, {{-40, 100}, {-40, 100}, {-40, 101}, {-40, 101}}},
    {"FineWheelUp", 1, false, {{30, 100}, {30, 100}, {30, 100}, {30, 99}}},
    {"TurnedBackAfter30", 3, false, {{-30, 100}, {120, 97}}},
    {"TurnedBackAfter90", 3, false, {{-90, 102}, {-20, 102}, {40, 101}}},
    {"FiveLinesANotch", 5, false, {{-120, 105}, {120, 100}}},
    {"ZeroLinesMovesNothing", 0, false, {{-120, 100}, {120, 100}}},
    {"ZeroDeltaMovesNothing", 3, false, {{0, 100}}},
    {"OverTheView", 3, true, {{-120, 103}, {120, 100}}},
    {"APageANotch", WHEEL_PAGESCROLL, false, {{-120, 129}, {120, 100}, {120, 71}}},
    {"APageForTwoHalfNotches", WHEEL_PAGESCROLL, false, {{-60, 100}, {-60, 129}}},
};

INSTANTIATE_TEST_SUITE_P(Wheel, NavigationWheel, testing::ValuesIn(kWheelCases),
                         [](const testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

TEST_F(Navigation, WheelAtTheEdgesGoesNoFurther)
{
    PostMessageA(gApp.mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), 0);
    pump();
    expectShown(0, "0%");
    ASSERT_NO_FATAL_FAILURE(startAt(271));
    PostMessageA(gApp.mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
    pump();
    expectShown(271, "100%");
}

struct ScrollCase {
    const char* name;
    WORD code;
    uint32_t top;
    const char* percent;
};

class NavigationScrollBar : public Navigation, public testing::WithParamInterface<ScrollCase> {};

TEST_P(NavigationScrollBar, Notification)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    zw::scrollBar(GetParam().code);
    expectShown(GetParam().top, GetParam().percent);
}

const ScrollCase kScrollCases[] = {
    {"LineDown", SB_LINEDOWN, 101, "33%"},   {"LineUp", SB_LINEUP, 99, "33%"},
    {"PageDown", SB_PAGEDOWN, 129, "43%"},   {"PageUp", SB_PAGEUP, 71, "23%"},
    {"EndScroll", SB_ENDSCROLL, 100, "33%"}, {"ThumbPosition", SB_THUMBPOSITION, 100, "33%"},
    {"Top", SB_TOP, 100, "33%"},             {"Bottom", SB_BOTTOM, 100, "33%"},
};

INSTANTIATE_TEST_SUITE_P(ScrollBar, NavigationScrollBar, testing::ValuesIn(kScrollCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(Navigation, ThumbTrackGoesToTheTrackPositionWithoutAPlaceToGoBackTo)
{
    pressKey(VK_NEXT); // pushes 0
    zw::dragThumbTo(150);
    expectShown(150, "50%");
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0);
    pump();
    expectShown(0, "0%");
}

TEST_F(Navigation, ThumbTrackReachesLinesBeyondSixteenBits)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(70000)));
    ASSERT_EQ(gViewport.lineCount.load(), 70000u);
    zw::dragThumbTo(69000);
    expectShown(69000, "98%");
}

class NavigationBack : public Navigation, public testing::WithParamInterface<WPARAM> {};

TEST_P(NavigationBack, ReturnsThroughTheFiveMostRecentPlaces)
{
    for (int i = 0; i < 7; ++i)
        pressKey(VK_NEXT);
    expectShown(203, "67%");
    const uint32_t expected[] = {174, 145, 116, 87, 58, 58};
    for (uint32_t top : expected) {
        SCOPED_TRACE(top);
        PostMessageA(gApp.mainWindow, WM_COMMAND, GetParam(), 0);
        pump();
        EXPECT_EQ(gViewport.topLine.load(), top);
        EXPECT_EQ(zw::scrollState().pos, int(top));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, NavigationBack, testing::Values(WPARAM(IDM_BACK), WPARAM(IDM_ACCEL_BACK)),
                         [](const testing::TestParamInfo<WPARAM>& info) {
                             return info.param == IDM_BACK ? std::string("Menu") : std::string("Accelerator");
                         });

TEST_F(Navigation, HomeAtTheTopStillLeavesAPlaceToGoBackTo)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    pressKey(VK_HOME); // pushes 100
    pressKey(VK_HOME); // pushes 0
    const uint32_t expected[] = {0, 100};
    for (uint32_t top : expected) {
        SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0);
        pump();
        expectShown(top, top ? "33%" : "0%");
    }
}

TEST_F(Navigation, EndAtTheEndStillLeavesAPlaceToGoBackTo)
{
    ASSERT_NO_FATAL_FAILURE(startAt(5));
    pressKey(VK_END); // pushes 5
    pressKey(VK_END); // pushes 271
    const uint32_t expected[] = {271, 5};
    for (uint32_t top : expected) {
        SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0);
        pump();
        expectShown(top, top == 5 ? "1%" : "100%");
    }
}

TEST_F(Navigation, BackPastTheEndOfAShorterDocumentShowsItsEnd)
{
    for (int i = 0; i < 7; ++i)
        pressKey(VK_NEXT);
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(100), true));
    SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0);
    EXPECT_EQ(percentShown(), 100u);
    EXPECT_EQ(zw::percentText(), "100%");
    pump();
    // The paint clamps the entry (174) to the end of 100 lines.
    EXPECT_EQ(gViewport.topLine.load(), 71u);
    EXPECT_EQ(gViewport.readingOffset.load(), 71 * zw::kNumberedLineBytes);
    EXPECT_EQ(zw::percentText(), "100%");
}

struct ClickCase {
    const char* name;
    int fromHalf;     // y relative to viewHeight / 2, unless at an edge
    int edge;         // -1 top row, +1 bottom row, 0 use fromHalf
    uint32_t top;
};

class NavigationClick : public Navigation, public testing::WithParamInterface<ClickCase> {};

TEST_P(NavigationClick, LeftHalfBackRightHalfForward)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    const ClickCase& c = GetParam();
    const int half = viewHeight_ / 2;
    const int y = c.edge < 0 ? 0 : c.edge > 0 ? viewHeight_ - 1 : half + c.fromHalf;
    SendMessageA(gApp.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, y));
    SendMessageA(gApp.view, WM_LBUTTONUP, 0, MAKELPARAM(200, y));
    pump();
    EXPECT_EQ(gViewport.topLine.load(), c.top) << "click at y " << y << " of " << viewHeight_;
    EXPECT_EQ(zw::scrollState().pos, int(c.top));
}

const ClickCase kClickCases[] = {
    {"TopRowTurnsBack", 0, -1, 71},
    {"OnePixelAboveHalfTurnsBack", -1, 0, 71},
    {"AtHalfTurnsForward", 0, 0, 129},
    {"BottomRowTurnsForward", 0, 1, 129},
};

INSTANTIATE_TEST_SUITE_P(Clicks, NavigationClick, testing::ValuesIn(kClickCases),
                         [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(Navigation, RightButtonShowsTheAutoscrollMenuAndTurnsNoPage)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    std::string item;
    UINT id = 0;
    int count = -1;
    // The menu runs its own loop on this thread; look at it from another
    // one and end it through the owner, as a click elsewhere would.
    std::thread watcher([&] {
        for (int i = 0; i < 500; ++i) {
            HWND popup = FindWindowA("#32768", nullptr);
            if (popup && IsWindowVisible(popup)) {
                HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
                char text[64] = {};
                GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
                item = text;
                id = GetMenuItemID(menu, 0);
                count = GetMenuItemCount(menu);
                break;
            }
            Sleep(10);
        }
        PostMessageA(gApp.mainWindow, WM_CANCELMODE, 0, 0);
    });
    PostMessageA(gApp.view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(200, viewHeight_ - 10));
    PostMessageA(gApp.view, WM_RBUTTONUP, 0, MAKELPARAM(200, viewHeight_ - 10));
    pump();
    watcher.join();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(item, "Автопрокрутка");
    EXPECT_EQ(id, UINT(IDM_POPUP_AUTOSCROLL));
    pump();
    expectShown(100, "33%");
}

// Mouse input for the button `flags` at a point of the view, the point in
// the input itself: under Wine a pointer warped just before can still be
// reported at an older place by the X server, and a press without a
// position would then land there.
INPUT buttonAt(int x, int y, DWORD flags)
{
    POINT at = {x, y};
    ClientToScreen(gApp.view, &at);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // The centre of the pixel in the 0..65535 grid.
    input.mi.dx = LONG((at.x * 65536 + 32768) / width);
    input.mi.dy = LONG((at.y * 65536 + 32768) / height);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// Time for hardware input still on its way to arrive and be handled.
void settleInput()
{
    for (int i = 0; i < 20; ++i) {
        Sleep(10);
        pump();
    }
}

// A real double click: the input goes through the window system, which
// makes the second press a double-click message for the view's class.
TEST_F(Navigation, DoubleClickTurnsOnePage)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    // The activating click would only activate: the window is in front first.
    SetForegroundWindow(gApp.mainWindow);
    ASSERT_TRUE(zw::pumpUntil([] { return GetForegroundWindow() == gApp.mainWindow; }, 2000));
    const int x = 200;
    const int y = viewHeight_ - 40;
    INPUT clicks[4] = {buttonAt(x, y, MOUSEEVENTF_LEFTDOWN), buttonAt(x, y, MOUSEEVENTF_LEFTUP),
                       buttonAt(x, y, MOUSEEVENTF_LEFTDOWN), buttonAt(x, y, MOUSEEVENTF_LEFTUP)};
    ASSERT_EQ(SendInput(4, clicks, sizeof(INPUT)), 4u);
    // Hardware input arrives a little later than posted messages; the
    // second press must then turn no second page.
    EXPECT_TRUE(zw::pumpUntil([] { return gViewport.topLine != 100; }, 2000));
    settleInput();
    expectShown(129, "43%");
}

// A left click at a point of the view through the window system.
void clickViewAt(int x, int y)
{
    INPUT click[2] = {buttonAt(x, y, MOUSEEVENTF_LEFTDOWN), buttonAt(x, y, MOUSEEVENTF_LEFTUP)};
    ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
}

// Another window in front, over the top half of the main window: a click
// on the page below it brings the main window forward and does only that;
// the next click turns the page.
TEST_F(Navigation, TheClickThatActivatesTheWindowTurnsNoPage)
{
    ASSERT_NO_FATAL_FAILURE(startAt(100));
    RECT frame = {};
    GetWindowRect(gApp.mainWindow, &frame);
    HWND cover = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_BORDER | WS_VISIBLE, frame.left, frame.top,
                                 frame.right - frame.left, (frame.bottom - frame.top) / 2, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    SetForegroundWindow(cover);
    pump();
    ASSERT_EQ(GetForegroundWindow(), cover);

    ASSERT_NO_FATAL_FAILURE(clickViewAt(200, viewHeight_ - 40));
    EXPECT_TRUE(zw::pumpUntil([] { return GetForegroundWindow() == gApp.mainWindow; }, 2000));
    settleInput();
    expectShown(100, "33%");
    // Far from the first: not a double click.
    ASSERT_NO_FATAL_FAILURE(clickViewAt(400, viewHeight_ - 120));
    EXPECT_TRUE(zw::pumpUntil([] { return gViewport.topLine != 100; }, 2000));
    settleInput();
    expectShown(129, "43%");
    DestroyWindow(cover);
    pump();
}

struct RestCase {
    const char* name;
    int start;
    void (*command)();
};

class NavigationRest : public Navigation, public testing::WithParamInterface<RestCase> {};

// A smooth scroll leaves the page raised by part of a line; the commands
// that move by lines and the jumps put it back at rest first, even when
// they then stop.
TEST_P(NavigationRest, CommandsPutThePageBackAtRest)
{
    ASSERT_NO_FATAL_FAILURE(startAt(GetParam().start));
    pressKey(VK_NEXT); // a place for Back
    gViewport.firstLineY = -3;
    GetParam().command();
    EXPECT_EQ(gViewport.firstLineY.load(), 5);
}

const RestCase kRestCases[] = {
    {"LineDownAtTheEnd", 271, [] { pressKey(VK_DOWN); }},
    {"PageDownAtTheEnd", 271, [] { pressKey(VK_NEXT); }},
    {"LineUp", 100, [] { pressKey(VK_UP); }},
    {"Home", 100, [] { pressKey(VK_HOME); }},
    {"End", 100, [] { pressKey(VK_END); }},
    {"Thumb", 100, [] { zw::dragThumbTo(7); }},
    {"Back", 100, [] { SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_BACK, 0); }},
};

INSTANTIATE_TEST_SUITE_P(Rest, NavigationRest, testing::ValuesIn(kRestCases),
                         [](const testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

TEST_F(Navigation, TextThatFitsTheViewDoesNotMove)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(10)));
    expectShown(0, "100%");
    const WPARAM keys[] = {VK_DOWN, VK_NEXT, VK_SPACE, VK_END, VK_UP, VK_PRIOR};
    for (WPARAM key : keys) {
        SCOPED_TRACE(key);
        pressKey(key);
        expectShown(0, "100%");
    }
    zw::scrollBar(SB_LINEDOWN);
    zw::scrollBar(SB_PAGEDOWN);
    PostMessageA(gApp.mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
    pump();
    expectShown(0, "100%");
    const zw::ScrollState s = zw::scrollState();
    EXPECT_EQ(s.max, 10);
    EXPECT_EQ(s.page, 11u); // 30 lines fit; the control caps it at its range
    // Page Down and End that do nothing leave no place to go back to.
    EXPECT_EQ(gBackStack.depth, 0u);
}

TEST_F(Navigation, AsManyLinesAsTheViewHoldsMovesOneLineButEndDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(30)));
    pressKey(VK_END);
    expectShown(0, "0%");
    EXPECT_EQ(gBackStack.depth, 0u);
    pressKey(VK_DOWN);
    expectShown(1, "100%");
    pressKey(VK_DOWN);
    expectShown(1, "100%");
    pressKey(VK_HOME);
    pressKey(VK_NEXT);
    expectShown(1, "100%");
}

TEST_F(Navigation, OneVisibleLineScrollsToTheBlankRowAfterTheText)
{
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, lineHeight_ + 3));
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(5)));
    ASSERT_EQ(gViewport.visibleLines.load(), 1u);
    // A page of one line moves by none, but is still a place to go back to.
    pressKey(VK_NEXT);
    expectShown(0, "0%");
    EXPECT_EQ(gBackStack.depth, 1u);
    for (uint32_t top = 1; top <= 5; ++top)
        pressKey(VK_DOWN);
    expectShown(5, "100%");
    pressKey(VK_DOWN);
    expectShown(5, "100%");
    // Only the background at lineCount; the reading position stays that of
    // the last line drawn at the top.
    EXPECT_EQ(gViewport.readingOffset.load(), 4 * zw::kNumberedLineBytes);
    const zw::Shot shot(gApp.view);
    EXPECT_TRUE(shot.all(0, 0, shot.width(), shot.height(), RGB(255, 255, 255)));
}

} // namespace
