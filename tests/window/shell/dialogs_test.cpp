// The settings dialog, the About box and Help of the real main window:
// opened by their commands, keys and button, answered from a second thread
// the way a user would answer them, and checked on what they leave behind.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/speed_controls.h"
#include "autoscroll/speed_levels.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

// The captions the drivers are started with and the tests compare afterwards, so they must match
// the dialogs' titles byte for byte.
const char kSettingsCaption[] = "Настройки";
const char kAboutCaption[] = "О программе";
const char kMessageBoxCaption[] = "Сообщение от Zorvaline";

// Start the zd::Driver before calling this: the thread stays inside the modal dialog until
// something answers it, so nothing after the call could do so.
void postCommand(WPARAM id)
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
    zw::pump(); // the modal dialog runs in here
}

// Runs on the driver's thread. The message is sent, not posted, so the button has handled the
// click before the next line reads or clicks anything.
void click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}

// A control that does not exist also reads as unchecked, because the send then returns 0.
bool isChecked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- the speed slider of the panel ----

HWND slider()
{
    return GetDlgItem(gApp.panel, IDC_TB_SPEED);
}

struct SliderState {
    int min, max, pos;
};

// Asks the control itself, so the tests compare what the user sees with what gAutoScroll holds.
SliderState sliderState()
{
    return {int(SendMessageA(slider(), TBM_GETRANGEMIN, 0, 0)), int(SendMessageA(slider(), TBM_GETRANGEMAX, 0, 0)),
            int(SendMessageA(slider(), TBM_GETPOS, 0, 0))};
}

// As the user drags it: the control moves, then tells the panel.
void moveSlider(int level)
{
    // TBM_SETPOS moves the thumb without telling the parent, so the WM_HSCROLL has to be sent by
    // hand. The level is not in that message; the panel has to get it from the slider.
    SendMessageA(slider(), TBM_SETPOS, TRUE, level);
    SendMessageA(gApp.panel, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(slider()));
    zw::pump();
}

// The top of a mode's speed range.
int topOf(ScrollMode mode)
{
    // HalfScreen and Wave share the range 1..61, so only the position can tell those two apart.
    return mode == ScrollMode::Smooth ? 20 : 61;
}

// The slider shows `level` of the range that belongs to `mode`, and the
// speed follows it.
testing::AssertionResult sliderShows(ScrollMode mode, int level)
{
    // All four values must agree: Smooth at 15 passes only with a range of 1..20, the thumb at 15
    // and speedLevel 15. A failure prints the whole state, not just the first difference.
    const SliderState s = sliderState();
    const int top = topOf(mode);
    if (s.min == 1 && s.max == top && s.pos == level && gAutoScroll.speedLevel == uint32_t(level))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "slider " << s.min << ".." << s.max << " at " << s.pos << ", speedLevel "
                                       << gAutoScroll.speedLevel.load() << "; expected 1.." << top << " at " << level;
}

// ---- what the settings dialog edits ----

struct Choice {
    // The case tables fill these four by position, so a change of order here silently changes the
    // meaning of every row.
    ScrollMode mode;
    bool autoOpen;
    bool instant;
    bool smoothNewLine;
};

// A new field must be added here and in currentChoice, useChoice and the printer, or the tests
// neither notice a change to it nor put it back.
bool operator==(const Choice& a, const Choice& b)
{
    return a.mode == b.mode && a.autoOpen == b.autoOpen && a.instant == b.instant && a.smoothNewLine == b.smoothNewLine;
}

std::ostream& operator<<(std::ostream& os, const Choice& c)
{
    return os << "{mode " << int(c.mode) << ", autoOpen " << c.autoOpen << ", instant " << c.instant
              << ", smoothNewLine " << c.smoothNewLine << "}";
}

// Serves twice: as the state saved before a test and as the result compared after the dialog has
// closed.
Choice currentChoice()
{
    return {gAutoScroll.scrollMode.load(), gOptions.autoOpenLast, gAutoScroll.instantHalfShift, gOptions.smoothNewLine};
}

// The program in `c`, its slider in line with the mode (as at a start).
void useChoice(const Choice& c)
{
    // Callers set the remembered levels before this, and the mode is stored before
    // applyModeToSlider runs, so that both are in place when the slider is set.
    gAutoScroll.scrollMode = c.mode;
    gOptions.autoOpenLast = c.autoOpen;
    gAutoScroll.instantHalfShift = c.instant;
    gOptions.smoothNewLine = c.smoothNewLine;
    applyModeToSlider();
    zw::pump();
}

int radioOf(ScrollMode mode)
{
    return mode == ScrollMode::Smooth ? IDC_SET_SMOOTH : mode == ScrollMode::HalfScreen ? IDC_SET_HALFSCREEN
                                                                                         : IDC_SET_WAVE;
}

// What the settings dialog shows.
struct Shown {
    // A list and not a single id, so that a dialog with no radio button checked, or with two,
    // fails the comparison.
    std::vector<int> radios; // the checked ones
    bool instant = false;
    bool autoOpen = false;
    bool smoothNewLine = false;
    // Starts as true, the failing value, so a Shown that was never filled in cannot pass
    // expectShows.
    bool hiddenVisible = true;
};

// Called on the driver's thread while the dialog is up. It only collects; the test checks the
// values after the dialog is gone and its controls can no longer be asked.
Shown readDialog(HWND dialog)
{
    Shown s;
    for (int id : {IDC_SET_SMOOTH, IDC_SET_HALFSCREEN, IDC_SET_WAVE})
        if (isChecked(dialog, id))
            s.radios.push_back(id);
    s.instant = isChecked(dialog, IDC_SET_INSTANT_SHIFT);
    s.autoOpen = isChecked(dialog, IDC_SET_AUTO_OPEN);
    s.smoothNewLine = isChecked(dialog, IDC_SET_SMOOTH_NEWLINE);
    HWND hidden = GetDlgItem(dialog, IDC_SET_SMOOTH_NEWLINE);
    // A missing box counts as visible, so removing it from the dialog fails the test. The style
    // bit is looked at as well because IsWindowVisible is also false when only a parent is hidden.
    s.hiddenVisible = !hidden || IsWindowVisible(hidden) || (GetWindowLongA(hidden, GWL_STYLE) & WS_VISIBLE);
    return s;
}

// Comparing with a list of one demands exactly one checked radio button. These are EXPECTs, so one
// run reports every control that differs.
void expectShows(const Shown& s, const Choice& c)
{
    EXPECT_EQ(s.radios, std::vector<int>{radioOf(c.mode)});
    EXPECT_EQ(s.autoOpen, c.autoOpen);
    EXPECT_EQ(s.instant, c.instant);
    EXPECT_EQ(s.smoothNewLine, c.smoothNewLine) << "the hidden box follows smoothNewLine";
    EXPECT_FALSE(s.hiddenVisible) << "box 111 is never visible";
}

// Keeps what the tests change and puts it back: the options, the mode and
// the remembered levels, the slider.
class DialogsSettingsTest : public testing::Test {
protected:
    // The saving comes before the first ASSERT: TearDown runs even when SetUp fails, and it would
    // otherwise write zeros over the remembered levels.
    void SetUp() override
    {
        saved_ = currentChoice();
        savedLevels_[0] = gAutoScroll.smoothLevel;
        savedLevels_[1] = gAutoScroll.halfScreenLevel;
        savedLevels_[2] = gAutoScroll.waveLevel;
        ASSERT_FALSE(gAutoScroll.autoScrollRunning);
        // Twenty whole lines and 7 pixels of the next: with a line height of 16 the view is 327
        // high. The 600 lines shown next leave plenty of text to scroll through.
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 20 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(600)));
    }
    // The order matters: auto-scroll is stopped and its timer thread waited for before the levels
    // and the mode are put back, and the levels go back before useChoice sets the slider.
    void TearDown() override
    {
        // The button is a toggle, so it is clicked only while auto-scroll runs; a click at any
        // other time would start it.
        if (gAutoScroll.autoScrollRunning)
            SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
        EXPECT_TRUE(za::timerThreadIdle(5000));
        gAutoScroll.smoothLevel = savedLevels_[0];
        gAutoScroll.halfScreenLevel = savedLevels_[1];
        gAutoScroll.waveLevel = savedLevels_[2];
        useChoice(saved_);
        gViewport.firstLineY = kTopMargin;
        InvalidateRect(gApp.view, nullptr, FALSE);
        zw::pump();
    }
    // Writes the remembered levels only. The slider and speedLevel stay as they are until
    // useChoice or a closing dialog sets them.
    static void setLevels(uint8_t smooth, uint8_t half, uint8_t wave)
    {
        gAutoScroll.smoothLevel = smooth;
        gAutoScroll.halfScreenLevel = half;
        gAutoScroll.waveLevel = wave;
    }
    // Opens the dialog with command 133, has `drive` answer it, and checks
    // that it came and went.
    static void runDialog(const std::function<void(HWND)>& drive)
    {
        // The driver must be waiting before the command is posted. The ASSERTs below leave only
        // this function, so a caller has to wrap the call in ASSERT_NO_FATAL_FAILURE or look at
        // HasFatalFailure itself.
        zd::Driver driver(kSettingsCaption, drive);
        postCommand(IDM_SETTINGS);
        const HWND found = driver.finish();
        ASSERT_NE(found, nullptr) << "no dialog owned by the main window opened";
        ASSERT_EQ(driver.caption(), kSettingsCaption);
        EXPECT_FALSE(IsWindow(found));
    }

private:
    Choice saved_{};
    uint8_t savedLevels_[3] = {};
};

// ---- opening, and closing without OK ----

enum class Close { CancelButton, Escape, CloseBox };

struct CancelCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it in the table may not capture anything.
    void (*open)();
    Choice state;
    int level; // where the user left the slider
    Close close;
};

void openByKeyP()
{
    zw::pressKey('P');
}

// Ctrl is released again at the end, or later key presses in the same process would still be taken
// with it down.
void openByCtrlP()
{
    zw::setModifiers(true, false, false);
    zw::pressKey('P');
    zw::setModifiers(false, false, false);
}

void openByPanelButton()
{
    SendDlgItemMessageA(gApp.panel, IDC_TB_SETTINGS, BM_CLICK, 0, 0);
    zw::pump();
}

// Google Test finds this by the type of its argument and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row opens the dialog by a different route, and together the rows cover all three modes and
// all three ways of closing without OK.
const CancelCase kCancelCases[] = {
    {"MenuSmoothCancelButton", [] { postCommand(IDM_SETTINGS); }, {ScrollMode::Smooth, true, false, false}, 7,
     Close::CancelButton},
    {"AcceleratorHalfScreenEscape", [] { postCommand(IDM_ACCEL_SETTINGS); }, {ScrollMode::HalfScreen, false, true, true},
     44, Close::Escape},
    {"KeyPWaveCloseBox", openByKeyP, {ScrollMode::Wave, true, true, false}, 3, Close::CloseBox},
    {"CtrlPSmoothEscape", openByCtrlP, {ScrollMode::Smooth, false, false, true}, 12, Close::Escape},
    {"PanelButtonWaveCancelButton", openByPanelButton, {ScrollMode::Wave, false, false, false}, 61,
     Close::CancelButton},
};

class DialogsSettingsCancel : public DialogsSettingsTest, public testing::WithParamInterface<CancelCase> {};

// Takes the first row as an example: Smooth remembers 6, the slider is moved to 7 and then given
// the range 1..61. The driver changes every control and cancels. The mode and options must be as
// before, the slider back at 1..20 on 7, and the remembered level must now be 7.
TEST_P(DialogsSettingsCancel, OpensOnTheCurrentStateAndDropsEveryChange)
{
    const CancelCase& c = GetParam();
    // Always a mode with a different range, 20 against 61. Wave for HalfScreen would not do, since
    // the slider's range would then stay right by itself.
    const ScrollMode other = c.state.mode == ScrollMode::Smooth ? ScrollMode::Wave : ScrollMode::Smooth;
    setLevels(20, 61, 61);
    useChoice(c.state);
    // The level the mode had before the user moved the slider.
    rememberedLevel(c.state.mode) = uint8_t(c.level == 1 ? 2 : c.level - 1);
    moveSlider(c.level);
    // From here speedLevel, not the slider, has to carry the level: narrowing the range to 1..20
    // pulls a thumb at 44 down to 20, yet 44 is expected after the dialog closes.
    ASSERT_EQ(gAutoScroll.speedLevel.load(), uint32_t(c.level));
    // A slider off its mode's range, which the closing puts right.
    SendMessageA(slider(), TBM_SETRANGE, TRUE, MAKELPARAM(1, topOf(other)));

    // Filled on the driver's thread and read here only after finish(), so the two threads do not
    // use them at the same time.
    Shown opened, changed;
    zd::Driver driver(kSettingsCaption, [&](HWND d) {
        opened = readDialog(d);
        // A user's changes, all of which must be dropped.
        click(d, radioOf(other));
        click(d, IDC_SET_INSTANT_SHIFT);
        click(d, IDC_SET_AUTO_OPEN);
        // The box is hidden, so it is set by message to the opposite of its state. The final
        // comparison shows that this change is dropped too.
        SendDlgItemMessageA(d, IDC_SET_SMOOTH_NEWLINE, BM_SETCHECK, c.state.smoothNewLine ? BST_UNCHECKED : BST_CHECKED,
                            0);
        changed = readDialog(d);
        switch (c.close) {
        case Close::CancelButton:
            click(d, IDCANCEL);
            break;
        case Close::Escape:
            zd::pressEscape(d);
            break;
        case Close::CloseBox:
            zd::clickCloseBox(d);
            break;
        }
    });
    // The dialog runs and closes within this call and the pump after it; finish() then hands back
    // the window the driver answered.
    c.open();
    zw::pump();
    const HWND found = driver.finish();
    ASSERT_NE(found, nullptr) << "no dialog owned by the main window opened";
    ASSERT_EQ(driver.caption(), kSettingsCaption);
    EXPECT_FALSE(IsWindow(found)) << "the dialog closed";
    EXPECT_TRUE(driver.ownerDisabled()) << "modal over the main window";

    expectShows(opened, c.state);
    // The changes reached the dialog's controls...
    EXPECT_EQ(changed.radios, std::vector<int>{radioOf(other)});
    // Without these checks the test would prove nothing if the clicks had missed: a program that
    // was never asked to change also keeps its state.
    EXPECT_NE(changed.instant, c.state.instant);
    EXPECT_NE(changed.autoOpen, c.state.autoOpen);
    // ...and none of them the program.
    EXPECT_EQ(currentChoice(), c.state);
    // The slider was moved before the dialog opened, so its level is not one of the changes to
    // drop: Cancel stores it for the mode.
    EXPECT_EQ(rememberedLevel(c.state.mode), uint8_t(c.level)) << "the slider's level is kept as the mode's";
    EXPECT_TRUE(sliderShows(c.state.mode, c.level));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsSettingsCancel, testing::ValuesIn(kCancelCases),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// ---- OK ----

struct OkCase {
    const char* name;
    Choice before;
    int radio; // clicked, or 0
    bool clickInstant;
    bool clickAutoOpen;
    // BST_UNCHECKED is 0, so 0 cannot mean "leave the box alone" here as it does for the radio; -1
    // does.
    int hidden; // BM_SETCHECK state given to box 111, or -1
    bool enterKey; // OK by Enter instead of the button
    Choice after;
};

void PrintTo(const OkCase& c, std::ostream* os)
{
    *os << c.name;
}

// A click flips a box, so the expected state depends on the first one: in the third row both
// visible boxes start checked and end cleared, while the hidden one, which is not touched, stays
// checked.
const OkCase kOkCases[] = {
    {"NothingChanged", {ScrollMode::Smooth, true, false, false}, 0, false, false, -1, false,
     {ScrollMode::Smooth, true, false, false}},
    {"HalfScreenAndBothBoxes", {ScrollMode::Smooth, false, false, false}, IDC_SET_HALFSCREEN, true, true, -1, false,
     {ScrollMode::HalfScreen, true, true, false}},
    {"WaveAndBothBoxesOffKeepsTheHiddenOne", {ScrollMode::HalfScreen, true, true, true}, IDC_SET_WAVE, true, true,
     -1, true, {ScrollMode::Wave, false, false, true}},
    {"BackToSmooth", {ScrollMode::Wave, false, true, false}, IDC_SET_SMOOTH, false, false, -1, false,
     {ScrollMode::Smooth, false, true, false}},
    {"HiddenBoxCheckedIsReadBack", {ScrollMode::Smooth, true, false, false}, 0, false, false, BST_CHECKED, false,
     {ScrollMode::Smooth, true, false, true}},
    {"HiddenBoxClearedIsReadBack", {ScrollMode::HalfScreen, false, false, true}, 0, false, false, BST_UNCHECKED, true,
     {ScrollMode::HalfScreen, false, false, false}},
};

class DialogsSettingsOk : public DialogsSettingsTest, public testing::WithParamInterface<OkCase> {};

// Applies a row's clicks, closes with OK or Enter and expects the whole Choice to be written. With
// levels 11, 33 and 55, the second row must end with the slider at 1..61 on 33, where 55 would
// mean it was set for Wave.
TEST_P(DialogsSettingsOk, WritesTheChoiceAndRepaintsTheWholeView)
{
    const OkCase& c = GetParam();
    // Distinct levels, so the slider tells which mode it was set for.
    setLevels(11, 33, 55);
    useChoice(c.before);
    // Drops any repaint still pending from the setup, so that it is not counted as the one OK must
    // cause.
    ValidateRect(gApp.view, nullptr);

    Shown opened, changed;
    zd::PaintSpy paints;
    runDialog([&](HWND d) {
        opened = readDialog(d);
        if (c.radio)
            click(d, c.radio);
        if (c.clickInstant)
            click(d, IDC_SET_INSTANT_SHIFT);
        if (c.clickAutoOpen)
            click(d, IDC_SET_AUTO_OPEN);
        if (c.hidden >= 0)
            SendDlgItemMessageA(d, IDC_SET_SMOOTH_NEWLINE, BM_SETCHECK, WPARAM(c.hidden), 0);
        // Read before the closing click, while the controls still exist.
        changed = readDialog(d);
        if (c.enterKey) {
            // The default button answers Enter wherever the focus is.
            HWND focus = zd::mainThreadFocus();
            // If the focus is outside the dialog or unknown, the key goes to the dialog window
            // itself.
            HWND target = focus && IsChild(d, focus) ? focus : d;
            // Posted, not sent: the dialog's message loop turns Enter into the default button only
            // for messages it takes from the queue.
            PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageA(target, WM_KEYUP, VK_RETURN, LPARAM(0xC01C0001u));
        } else {
            click(d, IDOK);
        }
    });
    // An ASSERT that fails inside runDialog does not end this test, and without a dialog there is
    // nothing to check below.
    if (HasFatalFailure())
        return;
    // Lets the repaint be delivered before the paints are counted.
    zw::pump();
    expectShows(opened, c.before);
    // A radio button clears the others and leaves the boxes alone.
    EXPECT_EQ(changed.radios, std::vector<int>{radioOf(c.after.mode)});
    EXPECT_EQ(changed.instant, c.after.instant);
    EXPECT_EQ(changed.autoOpen, c.after.autoOpen);

    EXPECT_EQ(currentChoice(), c.after);
    EXPECT_GE(paints.wholePaints(), 1) << "the whole view is repainted (" << paints.paints() << " paints)";
    EXPECT_TRUE(sliderShows(c.after.mode, int(rememberedLevel(c.after.mode))));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsSettingsOk, testing::ValuesIn(kOkCases),
                         [](const testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

// ---- the remembered level of each mode ----

TEST_F(DialogsSettingsTest, EachModeKeepsTheLevelItWasLeftAt)
{
    // The path is Smooth moved to 15, HalfScreen found at 37 and moved to 50, Smooth again at 15,
    // Wave at 9, then HalfScreen at 50. Each step shows that leaving a mode stored its level and
    // entering one fetched its own.
    setLevels(20, 37, 9);
    useChoice({ScrollMode::Smooth, false, false, false});
    moveSlider(15);
    ASSERT_EQ(gAutoScroll.speedLevel.load(), 15u);
    // The radio id is captured by value because the inner lambda is still used after choose has
    // returned.
    const auto choose = [](int radio) {
        return [radio](HWND d) {
            click(d, radio);
            click(d, IDOK);
        };
    };

    ASSERT_NO_FATAL_FAILURE(runDialog(choose(IDC_SET_HALFSCREEN)));
    EXPECT_EQ(gAutoScroll.scrollMode.load(), ScrollMode::HalfScreen);
    EXPECT_TRUE(sliderShows(ScrollMode::HalfScreen, 37));
    // Nothing is stored by hand here: the next dialog has to keep 50 for HalfScreen when it
    // switches to Smooth.
    moveSlider(50);

    ASSERT_NO_FATAL_FAILURE(runDialog(choose(IDC_SET_SMOOTH)));
    EXPECT_EQ(gAutoScroll.scrollMode.load(), ScrollMode::Smooth);
    EXPECT_TRUE(sliderShows(ScrollMode::Smooth, 15)) << "15 of 20 again";

    ASSERT_NO_FATAL_FAILURE(runDialog(choose(IDC_SET_WAVE)));
    EXPECT_TRUE(sliderShows(ScrollMode::Wave, 9));

    ASSERT_NO_FATAL_FAILURE(runDialog(choose(IDC_SET_HALFSCREEN)));
    EXPECT_TRUE(sliderShows(ScrollMode::HalfScreen, 50)) << "the level HalfScreen was left at";
    EXPECT_EQ(gAutoScroll.smoothLevel, 15);
    // Wave was entered and left without a move of the slider, so its level must come out
    // unchanged.
    EXPECT_EQ(gAutoScroll.waveLevel, 9);
}

// ---- a mode chosen while auto-scroll runs ----

struct RunningCase {
    const char* name;
    ScrollMode from;
    uint8_t fromLevel;
    ScrollMode to;
    uint8_t toLevel;
};

void PrintTo(const RunningCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every row must lead to a different timer period, or the test stops before it opens the dialog.
// The levels are set for both modes, so the slider's expected place after the switch is known.
const RunningCase kRunningCases[] = {
    // 180 s a half screen: the timer's largest period is exceeded and split.
    {"SmoothToSlowestHalfScreen", ScrollMode::Smooth, 20, ScrollMode::HalfScreen, 1},
    {"SmoothToWave", ScrollMode::Smooth, 20, ScrollMode::Wave, 31},
    {"HalfScreenToFastestSmooth", ScrollMode::HalfScreen, 40, ScrollMode::Smooth, 20},
};

class DialogsSettingsRunning : public DialogsSettingsTest, public testing::WithParamInterface<RunningCase> {};

// Starts auto-scroll in one mode, picks another in the dialog and expects a new timer with the new
// mode's period while scrolling goes on. Slow modes must also stay still until their first period
// is over, and Smooth must begin to move the text.
TEST_P(DialogsSettingsRunning, TheNewModeGetsItsOwnTimer)
{
    const RunningCase& c = GetParam();
    setLevels(20, 61, 61);
    rememberedLevel(c.from) = c.fromLevel;
    rememberedLevel(c.to) = c.toLevel;
    useChoice({c.from, false, false, false});
    SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
    zw::pump();
    ASSERT_TRUE(gAutoScroll.autoScrollRunning);
    // Noted before the dialog opens, since the switch replaces both values.
    const uint32_t oldId = gAutoScroll.timerId;
    const uint32_t oldPeriod = gAutoScroll.timerPeriod;
    // The expected values come from computeTimerPeriod itself, so this test checks that the dialog
    // applies the plan, not that the plan is right.
    const TimerPlan plan = computeTimerPeriod(c.to, c.toLevel, gApp.maxTimerPeriod);
    ASSERT_NE(plan.period, oldPeriod) << "the case must change the period";

    // The first thing each mode sends the main window when it acts.
    zd::MessageCounter actions(gApp.mainWindow, c.to == ScrollMode::Wave ? UM_WAVELINE : UM_FRAMESHOW);
    {
        // Closing the dialog takes the main thread a while, here 60 ms:
        // when the dialog gives the main window back its input.
        zd::Stall slowClose(gApp.mainWindow, WM_ENABLE, 60);
        // The stall holds the main thread while the dialog closes, long enough for a short timer
        // to tick meanwhile. A tick taken by the new mode would show up in the action count below.
        ASSERT_NO_FATAL_FAILURE(runDialog([&](HWND d) {
            click(d, radioOf(c.to));
            click(d, IDOK);
        }));
        // Makes sure the delay took place; without it the count below would say little.
        EXPECT_GE(slowClose.stalls(), 1);
    }
    zw::pump();
    // Smooth is left out because it is expected to move at once; it gets its own check further
    // down.
    if (c.to != ScrollMode::Smooth) {
        // The new period is seconds long: the new mode must not act at once.
        zw::pumpFor(300);
        EXPECT_EQ(actions.count(), 0) << "the new mode acted before its first period was over";
    }
    EXPECT_TRUE(gAutoScroll.autoScrollRunning) << "the dialog does not stop auto-scroll";
    EXPECT_EQ(gAutoScroll.scrollMode.load(), c.to);
    EXPECT_TRUE(sliderShows(c.to, c.toLevel));
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), plan.period);
    if (c.to != ScrollMode::Smooth) {
        EXPECT_EQ(gAutoScroll.ticksPerAction.load(), plan.ticksPerAction);
    }
    EXPECT_NE(gAutoScroll.timerId.load(), oldId);
    // Killing a timer that is already gone fails: the old one was replaced.
    EXPECT_NE(timeKillEvent(oldId), MMRESULT(TIMERR_NOERROR)) << "the old timer still ran";
    // Smooth scrolling may move the text by less than a line, which changes firstLineY alone, so a
    // change in either value counts as movement.
    if (c.to == ScrollMode::Smooth) {
        const uint32_t top = gViewport.topLine;
        const int y = gViewport.firstLineY;
        EXPECT_TRUE(zw::pumpUntil([&] { return gViewport.topLine != top || gViewport.firstLineY != y; }, 2000))
            << "the new timer moves the text";
    }
    SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
    zw::pump();
    EXPECT_FALSE(gAutoScroll.autoScrollRunning);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsSettingsRunning, testing::ValuesIn(kRunningCases),
                         [](const testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.name); });

// ---- closing without a change of mode while auto-scroll runs ----

struct UnchangedCase {
    const char* name;
    ScrollMode mode;
    uint8_t level;
    // For the Smooth case this is a radio button: another mode is picked and then cancelled, which
    // must not touch the timer either.
    int toggle;  // a box clicked before closing, or 0
    int closeWith; // IDOK or IDCANCEL
};

void PrintTo(const UnchangedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rows cover OK with nothing changed, Cancel, OK with only an option changed, and Cancel after
// a mode was picked. In none of them does the mode change, so the timer must stay.
const UnchangedCase kUnchangedCases[] = {
    // 180 s a half screen, split in three: a new timer would push the next
    // shift back by up to three minutes.
    {"SlowestHalfScreenOk", ScrollMode::HalfScreen, 1, 0, IDOK},
    {"SlowestHalfScreenCancel", ScrollMode::HalfScreen, 1, 0, IDCANCEL},
    {"WaveOkWithAnOptionChanged", ScrollMode::Wave, 30, IDC_SET_INSTANT_SHIFT, IDOK},
    {"SmoothCancelAfterAChangedMode", ScrollMode::Smooth, 12, IDC_SET_WAVE, IDCANCEL},
};

class DialogsSettingsUnchanged : public DialogsSettingsTest, public testing::WithParamInterface<UnchangedCase> {};

// Compares the timer's id and its countdown before and after the dialog. The last check kills the
// timer behind the program's back, so auto-scroll is still marked as running at the end and
// TearDown switches it off.
TEST_P(DialogsSettingsUnchanged, TheRunningTimerAndItsCountdownStay)
{
    const UnchangedCase& c = GetParam();
    setLevels(20, 61, 61);
    rememberedLevel(c.mode) = c.level;
    useChoice({c.mode, false, false, false});
    SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
    zw::pump();
    ASSERT_TRUE(gAutoScroll.autoScrollRunning);
    const uint32_t timer = gAutoScroll.timerId;
    const uint32_t countdown = gAutoScroll.actionCountdown;

    ASSERT_NO_FATAL_FAILURE(runDialog([&](HWND d) {
        if (c.toggle)
            click(d, c.toggle);
        click(d, c.closeWith);
    }));
    zw::pump();
    EXPECT_TRUE(gAutoScroll.autoScrollRunning);
    EXPECT_EQ(gAutoScroll.scrollMode.load(), c.mode);
    EXPECT_TRUE(sliderShows(c.mode, c.level));
    EXPECT_EQ(gAutoScroll.timerId.load(), timer) << "the timer was replaced";
    // Equality needs a timer that does not tick during the visit. HalfScreen at level 1 ticks once
    // in 60 s, being 180 s split in three. Smooth ticks too often for this, so it is left out.
    if (c.mode != ScrollMode::Smooth) {
        EXPECT_EQ(gAutoScroll.actionCountdown.load(), countdown) << "the countdown started again";
    }
    // Still the system's live timer: killing it succeeds once.
    EXPECT_EQ(timeKillEvent(timer), MMRESULT(TIMERR_NOERROR));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsSettingsUnchanged, testing::ValuesIn(kUnchangedCases),
                         [](const testing::TestParamInfo<UnchangedCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- About ----

struct IconControl {
    // A null window means that no icon control was found, a null icon that the control shows none;
    // the test reports the two separately.
    HWND window = nullptr;
    HICON icon = nullptr;
};

// lParam is the caller's IconControl. Returning FALSE ends the enumeration at the first match;
// with no match the struct keeps its nulls.
BOOL CALLBACK findIconControl(HWND child, LPARAM lParam)
{
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    // The static types are numbers within the mask, not separate flags: SS_ICON is 3 and shares
    // its bits with SS_CENTER and SS_RIGHT, so the masked value has to be compared as a whole.
    if (lstrcmpiA(cls, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        auto& found = *reinterpret_cast<IconControl*>(lParam);
        found.window = child;
        // The handle still belongs to the control, so the test must not destroy it.
        found.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

// MapDialogRect scales by the dialog's own font, so the expected place holds at any font size or
// DPI. It scales edges, which is why the width and height are first added to the corner.
RECT dialogUnits(HWND dialog, int x, int y, int cx, int cy)
{
    RECT rc = {x, y, x + cx, y + cy};
    MapDialogRect(dialog, &rc);
    return rc;
}

// Loaded without LR_SHARED, so each call gives the caller an icon of its own to destroy.
HICON resourceIcon(int id, int size)
{
    return static_cast<HICON>(LoadImageA(gApp.instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
}

// The driver collects text, places and focus while the box is up and clicks OK last; the checks
// run after it has closed. The icon's handle is also used after that, so the icon has to outlive
// the dialog.
TEST(DialogsAbout, ShowsAboutTextAndIconOneAndOkCloses)
{
    std::string text;
    IconControl icon;
    RECT iconRect = {}, expectedIconRect = {}, box = {};
    HWND focus = nullptr, okButton = nullptr;
    zd::Driver driver(kAboutCaption, [&](HWND d) {
        char buffer[1024] = {};
        GetDlgItemTextA(d, IDC_ABOUT_TEXT, buffer, sizeof buffer);
        text = buffer;
        EnumChildWindows(d, findIconControl, LPARAM(&icon));
        if (icon.window)
            iconRect = zw::rectIn(icon.window, d);
        expectedIconRect = dialogUnits(d, 10, 11, 16, 16);
        GetWindowRect(d, &box);
        focus = zd::mainThreadFocus();
        okButton = GetDlgItem(d, IDC_ABOUT_OK);
        click(d, IDC_ABOUT_OK);
    });
    postCommand(IDM_ABOUT);
    const HWND found = driver.finish();
    ASSERT_NE(found, nullptr) << "no dialog owned by the main window opened";
    ASSERT_EQ(driver.caption(), kAboutCaption);
    EXPECT_FALSE(IsWindow(found)) << "OK closes it";
    EXPECT_TRUE(driver.ownerDisabled()) << "modal over the main window";

    EXPECT_EQ(text, std::string(AboutText, kAboutTextLength));
    EXPECT_EQ(focus, okButton) << "the focus starts on OK";
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The sum of two edges is twice the centre, so a difference of 2 allows one pixel off: a box
    // from 100 to 500 gives 600, a work area from 0 to 602 gives 602, and the centres are 300 and
    // 301.
    EXPECT_LE(std::abs((box.left + box.right) - (work.left + work.right)), 2) << "centred across";
    EXPECT_LE(std::abs((box.top + box.bottom) - (work.top + work.bottom)), 2) << "centred down";

    ASSERT_NE(icon.window, nullptr) << "no icon control";
    ASSERT_NE(icon.icon, nullptr) << "the icon control shows no icon";
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon.icon, &info));
    BITMAP bm = {};
    // A black and white icon has no colour bitmap. Its mask is twice as high but just as wide, so
    // the width is good in both cases.
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    const int size = bm.bmWidth;
    // GetIconInfo makes new bitmaps for the caller, who has to delete them.
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    // An icon control takes the size of its icon, whatever the template
    // says (16 x 16 dialog units); its corner stays where the template put it.
    EXPECT_EQ(iconRect.left, expectedIconRect.left);
    EXPECT_EQ(iconRect.top, expectedIconRect.top);
    EXPECT_EQ(iconRect.right - iconRect.left, size);
    EXPECT_EQ(iconRect.bottom - iconRect.top, size);
    // Both are loaded at the size of the icon shown, since the pixels can be compared only at
    // equal sizes.
    HICON one = resourceIcon(IDI_ABOUTICON, size);
    HICON main = resourceIcon(IDI_MAINICON, size);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(main, nullptr);
    // If the two resources looked the same, the match below could not tell which of them the box
    // shows.
    ASSERT_NE(zd::iconPixels(one, size), zd::iconPixels(main, size)) << "the two icons must tell apart";
    EXPECT_EQ(zd::iconPixels(icon.icon, size), zd::iconPixels(one, size)) << "icon 1 is shown";
    DestroyIcon(one);
    DestroyIcon(main);
}

class DialogsAboutClose : public testing::TestWithParam<Close> {};

// Besides the box being gone, the main window must take input again, because the modal box had
// disabled it.
TEST_P(DialogsAboutClose, EscAndTheCloseBoxCloseIt)
{
    const Close how = GetParam();
    zd::Driver driver(kAboutCaption, [how](HWND d) {
        if (how == Close::Escape)
            zd::pressEscape(d);
        else
            zd::clickCloseBox(d);
    });
    postCommand(IDM_ABOUT);
    const HWND found = driver.finish();
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(driver.caption(), kAboutCaption);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_TRUE(IsWindowEnabled(gApp.mainWindow));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsAboutClose, testing::Values(Close::Escape, Close::CloseBox),
                         [](const testing::TestParamInfo<Close>& info) {
                             return std::string(info.param == Close::Escape ? "Escape" : "CloseBox");
                         });

// A right double click in the box at a spot away from its OK button, with
// the key-state flags `keys`; the "!!!" box it brings up, read and closed.
zd::Box gesture(HWND about, WPARAM keys, bool expectBox)
{
    const LPARAM at = MAKELPARAM(6, 6);
    zd::Box shown;
    // With no box expected the message is sent, so its return shows that the handler is done. If a
    // box does come up, the send times out or findDialog sees it, and the code below reads and
    // closes it, so that the About box is not left blocked.
    if (!expectBox) {
        // Handled at once unless a message box runs inside the handler.
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(about, WM_RBUTTONDBLCLK, keys, at, SMTO_NORMAL, 1500, &result) &&
            !zd::findDialog(about, nullptr))
            return shown;
    } else {
        // Posted, because a send would hold this thread inside the handler until the message box
        // closed, and this thread is the one that has to close it.
        PostMessageA(about, WM_RBUTTONDBLCLK, keys, at);
    }
    if (HWND box = zd::waitForDialog(about, nullptr, 3000)) {
        shown = zd::readBox(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Waits for the box to go, or the next gesture could find this one and take it for its
        // own.
        zd::waitGone(box, 2000);
    }
    // A null window in the result means that no box appeared.
    return shown;
}

// Goes byte by byte, so it expects a single-byte code page; unsigned char keeps the high bytes
// from comparing as negative. Empty text passes with *cyrillic false, and a refused byte may leave
// it already true, so the caller checks both results.
bool readable(const std::string& text, bool* cyrillic)
{
    *cyrillic = false;
    for (unsigned char b : text) {
        if (b < 0x20 || b == 0x7F || b == 0x98)
            return false;
        if (b >= 0xC0 || b == 0xA8 || b == 0xB8)
            *cyrillic = true;
    }
    return true;
}

// All six gestures go to one About box. The third Shift gesture follows the refused ones and shows
// that they did not switch the message off.
TEST(DialogsAbout, ShiftRightDoubleClickRevealsTheHiddenMessage)
{
    zd::Box first, second, plain, withCtrl, withLeft, third;
    bool aboutStayed = false;
    zd::Driver driver(kAboutCaption, [&](HWND d) {
        first = gesture(d, MK_RBUTTON | MK_SHIFT, true);
        second = gesture(d, MK_RBUTTON | MK_SHIFT, true);
        plain = gesture(d, MK_RBUTTON, false);
        withCtrl = gesture(d, MK_RBUTTON | MK_SHIFT | MK_CONTROL, false);
        withLeft = gesture(d, MK_RBUTTON | MK_SHIFT | MK_LBUTTON, false);
        third = gesture(d, MK_RBUTTON | MK_SHIFT, true);
        // Taken before OK is clicked, since the box is gone afterwards.
        aboutStayed = IsWindowVisible(d) != FALSE;
        click(d, IDC_ABOUT_OK);
    });
    postCommand(IDM_ABOUT);
    const HWND found = driver.finish();
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(driver.caption(), kAboutCaption);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_TRUE(aboutStayed) << "the message box does not close the About box";

    ASSERT_NE(first.window, nullptr) << "no message box for Shift + right double click";
    EXPECT_EQ(first.caption, "!!!");
    EXPECT_EQ(first.owner, found) << "owned by the About box";
    // The system's own icons are shared, so loading one again gives the same handle and the
    // handles can be compared.
    EXPECT_EQ(first.icon, LoadIconA(nullptr, IDI_EXCLAMATION));
    EXPECT_EQ(first.buttons, 1);
    // Counts bytes, not letters, as the text is held in a std::string.
    EXPECT_EQ(first.text.size(), 56u) << first.text;
    bool cyrillic = false;
    EXPECT_TRUE(readable(first.text, &cyrillic)) << first.text;
    EXPECT_TRUE(cyrillic) << first.text;

    ASSERT_NE(second.window, nullptr) << "a second gesture shows the box again";
    EXPECT_EQ(second.caption, "!!!");
    EXPECT_EQ(second.text, first.text) << "the same words every time";

    EXPECT_EQ(plain.window, nullptr) << "right button alone: " << plain.text;
    EXPECT_EQ(withCtrl.window, nullptr) << "Shift and Ctrl: " << withCtrl.text;
    EXPECT_EQ(withLeft.window, nullptr) << "Shift and the left button too: " << withLeft.text;

    ASSERT_NE(third.window, nullptr);
    EXPECT_EQ(third.text, first.text);
}

// ---- Help ----

const char kHelpName[] = "Zorvaline.chm";

// Gives the folder without a closing backslash, so C:\\a\\b.exe becomes C:\\a and callers add
// their own.
std::string exeFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    return folder.substr(0, folder.rfind('\\'));
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The help viewer's top window (the system's HTML Help), or 0.
HWND helpViewer()
{
    // Finds any window of this class, whichever process owns it. That is why SetUp refuses to
    // start while one is open: TearDown would close it.
    return FindWindowA("HH Parent", nullptr);
}

// Closes the viewer and waits for its process to end, so that the help
// file it holds can be removed.
void closeViewer(HWND viewer)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(viewer, &pid);
    // The process is opened before the window is told to close, because afterwards its id could no
    // longer be asked from the window.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    if (process) {
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process, 1);
        // TerminateProcess returns before the process has ended, so this waits again; if it ended
        // by itself, the wait returns at once.
        WaitForSingleObject(process, 2000);
        CloseHandle(process);
    } else {
        // Without a process handle only the window can be waited for, so the help file may stay
        // locked a little longer; TearDown's repeated delete allows for that.
        zd::waitGone(viewer, 3000);
    }
}

struct HelpCase {
    const char* name;
    void (*open)();
    bool elsewhere; // the current folder moved away from the exe first
};

void PrintTo(const HelpCase& c, std::ostream* os)
{
    *os << c.name;
}

const HelpCase kHelpCases[] = {
    {"F1", [] { zw::pressKey(VK_F1); }, false},
    {"MenuFromAnotherFolder", [] { postCommand(IDM_HELP); }, true},
    {"AcceleratorFromAnotherFolder", [] { postCommand(IDM_ACCEL_HELP); }, true},
};

class DialogsHelp : public testing::TestWithParam<HelpCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(zb::exeFolderPath(), exeFolder()) << "the program looks beside this exe";
        beside_ = exeFolder() + "\\" + kHelpName;
        char built[MAX_PATH] = {};
        // Resolves the ".." in the text of the path alone: from C:\\out\\tests it gives
        // C:\\out\\shell. It does not look at the disk, hence the check that the file exists.
        GetFullPathNameA((exeFolder() + "\\..\\shell\\" + kHelpName).c_str(), sizeof built, built, nullptr);
        built_ = built;
        ASSERT_TRUE(exists(built_)) << built_ << " is built with the program";
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        savedCwd_ = cwd;
        ASSERT_EQ(helpViewer(), nullptr) << "a help viewer is open already";
    }
    void TearDown() override
    {
        // Comes first because Windows does not remove a folder that is a process's current one,
        // and the test may have moved into folder_.
        SetCurrentDirectoryA(savedCwd_.c_str());
        if (HWND viewer = helpViewer())
            closeViewer(viewer);
        // Tries for about a second, 50 times 20 ms, as the viewer may hold the file for a moment
        // after it closes. A file left behind would get in the way of the next case.
        for (int i = 0; i < 50 && exists(beside_) && !DeleteFileA(beside_.c_str()); ++i)
            Sleep(20);
        EXPECT_FALSE(exists(beside_));
        // The viewer took the activation; the program's window gets it back.
        SetForegroundWindow(gApp.mainWindow);
        SetFocus(gApp.mainWindow);
        zw::pump();
    }
    // With a decoy, a good help file lies in the new current folder, so a program that looked
    // there would open it and fail the missing-file test.
    void moveAway(const HelpCase& c, bool decoy)
    {
        if (!c.elsewhere)
            return;
        if (decoy) {
            ASSERT_TRUE(CopyFileA(built_.c_str(), folder_.path(kHelpName).c_str(), FALSE));
        }
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.dir().c_str()));
    }
    std::string beside_, built_, savedCwd_;
    zb::TempFolder folder_;
};

// Puts the help file beside the exe and expects the viewer and no error box. The driver is there
// for the failing case: it would read and close the box, so that the test reports its text instead
// of hanging.
TEST_P(DialogsHelp, HelpFileBesideTheExeOpensInTheViewer)
{
    const HelpCase& c = GetParam();
    ASSERT_TRUE(CopyFileA(built_.c_str(), beside_.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(moveAway(c, false));
    zd::Box error;
    zd::Driver driver(kMessageBoxCaption, [&](HWND box) {
        error = zd::readBox(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    c.open();
    zw::pump();
    EXPECT_EQ(driver.finish(), nullptr) << "a box came up: " << driver.caption() << ": " << error.text;
    HWND viewer = nullptr;
    // The condition also stores the window it finds, and viewer stays null if 15 seconds pass
    // without one.
    EXPECT_TRUE(zw::pumpUntil([&] { return (viewer = helpViewer()) != nullptr; }, 15000)) << "no help viewer";
    if (viewer) {
        EXPECT_EQ(zd::windowText(viewer), "Справка Zorvaline") << "the viewer shows the program's help";
        closeViewer(viewer);
    }
}

// Removes the file beside the exe and expects the one-button error box, owned by the main window
// and centred on it. The result of the delete is not looked at, since the file is normally absent;
// the check after it is what counts.
TEST_P(DialogsHelp, MissingHelpFileIsReported)
{
    const HelpCase& c = GetParam();
    DeleteFileA(beside_.c_str());
    ASSERT_FALSE(exists(beside_));
    // A help file in the current folder must not stand in for the missing one.
    ASSERT_NO_FATAL_FAILURE(moveAway(c, true));
    zd::Box error;
    zd::Driver driver(kMessageBoxCaption, [&](HWND box) {
        error = zd::readBox(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    c.open();
    zw::pump();
    // finish() is called after the pump, when the box has been read and closed, so error can be
    // used from here on.
    const HWND found = driver.finish();
    ASSERT_NE(found, nullptr) << "no message box owned by the main window; other: " << driver.strayCaption();
    EXPECT_EQ(driver.caption(), kMessageBoxCaption);
    EXPECT_EQ(error.text, "Ошибка открытия справки");
    EXPECT_EQ(error.owner, gApp.mainWindow);
    EXPECT_EQ(error.icon, LoadIconA(nullptr, IDI_HAND)) << "the stop icon";
    EXPECT_EQ(error.buttons, 1);
    RECT frame = {};
    GetWindowRect(gApp.mainWindow, &frame);
    EXPECT_TRUE(zd::centredOn(error.rect, frame)) << "box " << error.rect << ", window " << frame;
    EXPECT_FALSE(IsWindow(found));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsHelp, testing::ValuesIn(kHelpCases),
                         [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

} // namespace
