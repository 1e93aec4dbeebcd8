// The toolbar's buttons under the mouse, through the buttons' own window
// procedure: what a double click does, and where the keyboard focus is
// once a button's command has ended.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "autoscroll/autoscroll_state.h"
#include "base/app.h"
#include "res/resource.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

HWND button(int id)
{
    return GetDlgItem(gApp.panel, id);
}

void mouse(HWND window, UINT message, WPARAM keys)
{
    RECT client = {};
    GetClientRect(window, &client);
    SendMessageA(window, message, keys, MAKELPARAM(client.right / 2, client.bottom / 2));
}

void click(HWND window)
{
    mouse(window, WM_LBUTTONDOWN, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, 0);
}

// The second press of a double click comes as WM_LBUTTONDBLCLK.
void doubleClick(HWND window)
{
    click(window);
    mouse(window, WM_LBUTTONDBLCLK, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, 0);
}

int sliderPosition()
{
    return int(SendMessageA(button(IDC_TB_SPEED), TBM_GETPOS, 0, 0));
}

// A key as the keyboard gives it: to the window with the focus, through
// the program's loop.
void pressSpace()
{
    HWND focus = GetFocus();
    PostMessageA(focus, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageA(focus, WM_KEYUP, VK_SPACE, LPARAM(0xC0390001u));
}

class ToolbarClicks : public za::AutoScrollTest {
protected:
    void SetUp() override
    {
        za::AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, 10, 0));
        zw::showDocument(za::shortLines(0, 200));
    }
    void TearDown() override
    {
        za::AutoScrollTest::TearDown();
        zw::restoreDefaultLook();
        SetFocus(gApp.mainWindow);
    }
};

TEST_F(ToolbarClicks, ADoubleClickOnAutoStartsOnce)
{
    doubleClick(button(IDC_TB_AUTOSCROLL));
    zw::pump();
    EXPECT_TRUE(running());
    EXPECT_TRUE(za::autoButtonShows(IDB_AUTO_RUNNING));
    doubleClick(button(IDC_TB_AUTOSCROLL));
    zw::pump();
    EXPECT_FALSE(running()) << "a second double click stops it";
}

struct StepCase {
    const char* name;
    int id;
    int from;
    int to;
};

class SpeedDoubleClicks : public ToolbarClicks, public testing::WithParamInterface<StepCase> {};

// Readers step the speed with quick clicks: each press counts.
TEST_P(SpeedDoubleClicks, CountAsTwoClicks)
{
    useMode(ScrollMode::Smooth, uint32_t(GetParam().from));
    doubleClick(button(GetParam().id));
    zw::pump();
    EXPECT_EQ(sliderPosition(), GetParam().to);
    EXPECT_EQ(int(gAutoScroll.speedLevel.load()), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Toolbar, SpeedDoubleClicks,
                         testing::Values(StepCase{"Slower", IDC_TB_SLOWER, 10, 8},
                                         StepCase{"Faster", IDC_TB_FASTER, 10, 12}),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

struct DialogButton {
    const char* name;
    int id;
};

const DialogButton kDialogButtons[] = {
    {"Open", IDC_TB_OPEN},
    {"Font", IDC_TB_FONT},
    {"Colours", IDC_TB_COLOR},
    {"Settings", IDC_TB_SETTINGS},
};

class DialogButtons : public ToolbarClicks, public testing::WithParamInterface<DialogButton> {};

TEST_P(DialogButtons, ADoubleClickOpensTheDialogOnce)
{
    zd::DialogTally tally;
    doubleClick(button(GetParam().id));
    zw::pump();
    tally.finish();
    EXPECT_EQ(tally.atMarker(), 1) << "'" << tally.firstCaption() << "'";
    EXPECT_EQ(tally.total(), 1);
}

// Cancelled, the dialog gives the focus back to the main window, and a
// Space turns the page rather than pressing the button again.
TEST_P(DialogButtons, TheFocusIsTheMainWindowsOnceTheDialogIsCancelled)
{
    zd::DialogTally tally;
    click(button(GetParam().id));
    zw::pump();
    tally.finish();
    ASSERT_EQ(tally.total(), 1);
    EXPECT_EQ(GetFocus(), gApp.mainWindow);

    zd::DialogTally none(nullptr, 1000);
    pressSpace();
    zw::pump();
    none.finish();
    EXPECT_EQ(none.total(), 0) << "Space pressed the button: '" << none.firstCaption() << "'";
    EXPECT_EQ(gViewport.topLine, gViewport.visibleLines - 1) << "one page on";
}

INSTANTIATE_TEST_SUITE_P(Toolbar, DialogButtons, testing::ValuesIn(kDialogButtons),
                         [](const testing::TestParamInfo<DialogButton>& info) { return std::string(info.param.name); });

class SpeedAtItsEnd : public ToolbarClicks, public testing::WithParamInterface<StepCase> {};

// At the end of its range a step changes nothing, and still hands the
// focus back.
TEST_P(SpeedAtItsEnd, GivesTheFocusBack)
{
    useMode(ScrollMode::Smooth, uint32_t(GetParam().from));
    click(button(GetParam().id));
    zw::pump();
    EXPECT_EQ(sliderPosition(), GetParam().to);
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
}

INSTANTIATE_TEST_SUITE_P(Toolbar, SpeedAtItsEnd,
                         testing::Values(StepCase{"SlowerAtOne", IDC_TB_SLOWER, 1, 1},
                                         StepCase{"FasterAtTwenty", IDC_TB_FASTER, 20, 20}),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(ToolbarClicks, AClickInThePageTakesTheFocusFromAButton)
{
    SetFocus(button(IDC_TB_SETTINGS));
    ASSERT_EQ(GetFocus(), button(IDC_TB_SETTINGS));
    click(gApp.view);
    zw::pump();
    EXPECT_EQ(GetFocus(), gApp.mainWindow);
}

} // namespace
