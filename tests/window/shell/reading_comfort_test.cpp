// Reading comfort: the night page (N), the font size from the keyboard and
// the wheel, and full screen (F11), driven through the program's commands,
// keys and messages; the settings file they leave.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "base/app.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/full_screen.h"
#include "shell/settings.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/font.h"
#include "view/night_page.h"
#include "view/resize.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

// The night colours are spelled out here and not taken from kNightText and kNightBackground, so a
// change of the program's defaults shows up as a failed test.
constexpr COLORREF kNightTextRgb = RGB(190, 190, 190);
constexpr COLORREF kNightBackgroundRgb = RGB(22, 22, 22);

// Reads four bytes, lowest first. Each goes through uint8_t, since a char of 0x80 or more could be
// negative and would fill the higher bits with ones. The bytes 0A 14 28 00 give 0x0028140A, which
// is RGB(10, 20, 40). All four must lie inside the string.
uint32_t dwordAt(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Saves first, so the bytes show the state of this moment; every call rewrites the settings file.
std::string savedBytes()
{
    saveSettings();
    return zb::settingsBytes();
}

// Asks the program's own menu handle, because in full screen the window has no menu. The id must
// exist there: GetMenuState answers -1 for an unknown one, which would read as checked.
bool menuChecked(UINT id)
{
    return (GetMenuState(gApp.menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

class Comfort : public zb::BookTest {
protected:
    // The modes are ended by their own commands, so that window, menu and colours follow, and only
    // then are the stored values reset. The base class comes last, when the window is back to
    // normal.
    void TearDown() override
    {
        if (gAutoScroll.autoScrollRunning)
            zb::command(IDM_AUTOSCROLL);
        if (gFullScreen.on)
            zb::command(IDM_FULLSCREEN);
        if (gNight.on)
            zb::command(IDM_NIGHT);
        gNight.pairStored = false;
        // Right only with night off, when the pair not on screen is the night pair; at night these
        // fields would stand for the day colours.
        gNight.hiddenText = kNightText;
        gNight.hiddenBackground = kNightBackground;
        gOptions.fullScreenColumn = kColumnBuiltIn;
        zw::restoreDefaultLook();
        zb::BookTest::TearDown();
    }
};

// ---- the night page ----

TEST_F(Comfort, NSwitchesToTheNightPairAndBackLeavingTheDayPairAsItWas)
{
    openNew("ночь.txt", zw::paragraphs(40, 12));
    // The file before the first switch, against which each later save is compared.
    const std::string dayFile = savedBytes();

    zw::pressKey('N');
    EXPECT_TRUE(gNight.on);
    EXPECT_TRUE(menuChecked(IDM_NIGHT));
    EXPECT_EQ(gFont.textColor, kNightTextRgb);
    EXPECT_EQ(gFont.backgroundColor, kNightBackgroundRgb);
    // Lets the repaint run, or the shot could still show the day page.
    zw::pump();
    const zw::Shot night(gApp.view);
    EXPECT_TRUE(night.all(0, 0, night.width(), kTopMargin, kNightBackgroundRgb)) << "the top margin is night";
    EXPECT_TRUE(night.any(0, kTopMargin, night.width(), night.height() / 2, kNightTextRgb)) << "text in night colour";
    EXPECT_FALSE(night.any(0, 0, night.width(), night.height(), RGB(255, 255, 255))) << "no day background left";
    EXPECT_EQ(zb::title(), "Zorvaline - ночь.txt");

    // Saved: bit 2 only; the day pair as it was, the night pair not stored.
    std::string file = savedBytes();
    // Byte 141 holds flags: a day value of 0x00 becomes 0x04 at night and no other bit may change.
    EXPECT_EQ(uint8_t(file[141]), uint8_t(dayFile[141] | 0x04));
    // Bytes 105 to 112 are the day text and background, four bytes each. They must not take on the
    // night colours, although those are the ones in gFont now.
    EXPECT_EQ(file.substr(105, 8), dayFile.substr(105, 8));
    EXPECT_EQ(file.substr(142, 9), std::string(9, '\0'));

    zw::pressKey('N');
    EXPECT_FALSE(gNight.on);
    EXPECT_FALSE(menuChecked(IDM_NIGHT));
    EXPECT_EQ(gFont.textColor, RGB(0, 0, 0));
    EXPECT_EQ(gFont.backgroundColor, RGB(255, 255, 255));
    // Only the fixed part is compared; what follows it in the file is left out.
    EXPECT_EQ(savedBytes().substr(0, kFixedPartSize), dayFile.substr(0, kFixedPartSize)) << "a file of today again";
}

TEST_F(Comfort, TheColourCommandsEditThePairOnScreenAndTheNightPairIsKeptOnceChanged)
{
    openNew("ночь.txt", zw::paragraphs(40, 12));
    zb::command(IDM_NIGHT);
    // Changes the background only, yet the whole night pair counts as stored from here on, with
    // its text colour still the default.
    setBackgroundColour(RGB(10, 20, 40));
    EXPECT_TRUE(gNight.pairStored);
    std::string file = savedBytes();
    // 0x14 is bit 2, night on, together with bit 4, a night pair in the file.
    EXPECT_EQ(uint8_t(file[141]) & 0x14, 0x14) << "night on, the pair stored";
    EXPECT_EQ(dwordAt(file, 142), uint32_t(kNightTextRgb));
    EXPECT_EQ(dwordAt(file, 146), uint32_t(RGB(10, 20, 40)));
    EXPECT_EQ(dwordAt(file, 109), uint32_t(RGB(255, 255, 255))) << "the day background untouched";

    zb::command(IDM_NIGHT);
    EXPECT_EQ(gFont.backgroundColor, RGB(255, 255, 255));
    // Now a change by day. Each switch exchanges the two pairs, so neither change may leak into
    // the other.
    setBackgroundColour(RGB(250, 240, 200));
    zb::command(IDM_NIGHT);
    EXPECT_EQ(gFont.backgroundColor, RGB(10, 20, 40)) << "the night pair kept its own background";
    file = savedBytes();
    EXPECT_EQ(dwordAt(file, 109), uint32_t(RGB(250, 240, 200)));
    EXPECT_EQ(dwordAt(file, 146), uint32_t(RGB(10, 20, 40)));
}

// Wine draws nothing for the attribute: the calls are seen through the hook.
TEST_F(Comfort, TheTitleBarIsAskedDarkAtNightWithTheOlderAttributeWhenTheNewOneFails)
{
    // The attribute number and the dark flag of each attempt, in order, noted by the hook below.
    std::vector<std::pair<DWORD, BOOL>> calls;
    {
        const zr::LookAt look(TestHook::DarkTitleBar,
                              [&] { calls.emplace_back(gNight.triedAttribute, gNight.triedDark); });
        zb::command(IDM_NIGHT);
        zb::command(IDM_NIGHT);
    }
    ASSERT_GE(zr::passes(TestHook::DarkTitleBar), 1u) << "dwmapi's DwmSetWindowAttribute was found";
    // Attribute 20 succeeds, so each switch makes one attempt: dark on the way in, light on the
    // way back.
    EXPECT_EQ(calls, (std::vector<std::pair<DWORD, BOOL>>{{20, TRUE}, {20, FALSE}}));

    calls.clear();
    {
        const zr::LookAt look(TestHook::DarkTitleBar,
                              [&] { calls.emplace_back(gNight.triedAttribute, gNight.triedDark); });
        // Fails the attempts with attribute 20 only, so the one with 19 that follows can go
        // through.
        const zr::FaultAt older(TestHook::DarkTitleBar, [] { return gNight.triedAttribute == 20; });
        zb::command(IDM_NIGHT);
        EXPECT_EQ(gNight.titleBarAttribute, 19u);
        zb::command(IDM_NIGHT);
    }
    // Two attempts for each switch: 20 is tried first again on the way back, even though 19 was
    // the one that worked before.
    EXPECT_EQ(calls, (std::vector<std::pair<DWORD, BOOL>>{{20, TRUE}, {19, TRUE}, {20, FALSE}, {19, FALSE}}));
}

// ---- the font size ----

struct Step {
    int height; // -lfHeight before
    bool bigger;
    int after; // -lfHeight after; the same when nothing happens
};

// A step goes to the nearest listed size strictly beyond the current one, so an unlisted 17 goes
// up to 19 or down to 16. At the ends, 11 and 96, a further step does nothing, while sizes outside
// the list come back to its nearest end: 1 to 11, 200 to 96.
TEST_F(Comfort, TheFontStepsThroughTheDialogsListedSizes)
{
    openNew("шрифт.txt", zw::paragraphs(40, 12));
    const Step steps[] = {
        {16, true, 19},  {16, false, 15}, {17, true, 19},  {17, false, 16}, {11, false, 11},
        {11, true, 12},  {96, true, 96},  {96, false, 64}, {70, true, 96},  {70, false, 64},
        {48, false, 37}, {37, true, 48},  {1, true, 11},   {200, false, 96},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.height << (step.bigger ? " bigger" : " smaller"));
        std::strcpy(gFont.description.lfFaceName, "Arial");
        // A negative lfHeight is the height of the letters, a positive one would be that of the
        // whole cell. Set anew each round, so no row depends on the one before.
        gFont.description.lfHeight = -step.height;
        recreateFont();
        zb::command(step.bigger ? IDM_ACCEL_FONT_BIGGER : IDM_ACCEL_FONT_SMALLER);
        EXPECT_EQ(gFont.description.lfHeight, -step.after);
        EXPECT_STREQ(gFont.description.lfFaceName, "Arial");
    }
}

TEST_F(Comfort, FromAListedSizeAStepAndItsOppositeGiveBackTheDescriptionByteForByte)
{
    openNew("шрифт.txt", zw::paragraphs(40, 12));
    // The ends of the list, 11 and 96, are left out because there the way back fails: smaller from
    // 11 stays at 11, and bigger then gives 12.
    const int listed[] = {12, 13, 15, 16, 19, 21, 24, 27, 29, 32, 35, 37, 48, 64};
    for (const int height : listed) {
        for (const bool biggerFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << height << (biggerFirst ? " bigger first" : " smaller first"));
            // Zeroed first, so the bytes behind the face name are defined and memcmp can compare
            // the whole struct. The filled fields are ones a step must carry over untouched.
            LOGFONTA lf = {};
            lf.lfHeight = -height;
            lf.lfWeight = FW_BOLD;
            lf.lfItalic = 1;
            lf.lfCharSet = RUSSIAN_CHARSET;
            lf.lfQuality = ANTIALIASED_QUALITY;
            lf.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
            std::strcpy(lf.lfFaceName, "Times New Roman");
            gFont.description = lf;
            recreateFont();
            zb::command(biggerFirst ? IDM_FONT_BIGGER : IDM_FONT_SMALLER);
            // Without this a command that does nothing would pass the comparison below.
            EXPECT_NE(gFont.description.lfHeight, lf.lfHeight);
            zb::command(biggerFirst ? IDM_FONT_SMALLER : IDM_FONT_BIGGER);
            EXPECT_EQ(std::memcmp(&gFont.description, &lf, sizeof lf), 0);
        }
    }
}

TEST_F(Comfort, AFreshFontStepsFromItsOwnHeightAndIsStoredAsIfChosenInTheDialog)
{
    openNew("шрифт.txt", zw::paragraphs(40, 12));
    setDefaultFontDescription();
    recreateFont();
    TEXTMETRICA metrics = {};
    // Read after recreateFont and before the step, while the view's DC still has the default font.
    GetTextMetricsA(gFont.viewDc, &metrics);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(gFont.viewDc, sizeof face, face);
    // The cell height less the internal leading is the height a negative lfHeight names. A cell of
    // 16 with a leading of 3 gives 13, and the next listed size is 15.
    const int own = metrics.tmHeight - metrics.tmInternalLeading;
    ASSERT_GT(own, 0);

    zb::command(IDM_ACCEL_FONT_BIGGER);
    const int stepped = -gFont.description.lfHeight;
    EXPECT_GT(stepped, own);
    // Listed sizes up to 37 lie at most 3 apart, as from 16 to 19, so a larger jump means that a
    // size was skipped.
    EXPECT_LE(stepped, own + 3) << "the next listed size, not one further";
    EXPECT_STREQ(gFont.description.lfFaceName, face);
    const std::string file = savedBytes();
    // The font description starts at byte 45 with lfHeight. The face name lies 28 bytes into a
    // LOGFONTA, hence at 73 in the next check.
    EXPECT_EQ(int32_t(dwordAt(file, 45)), -stepped);
    EXPECT_EQ(file.substr(73, std::strlen(face)), face);
}

TEST_F(Comfort, AStepLaysTheTextOutAgainWithTheReadingLineOnTop)
{
    openNew("шрифт.txt", zw::paragraphs(200, 12));
    std::strcpy(gFont.description.lfFaceName, "Arial");
    gFont.description.lfHeight = -16;
    // The height was written straight into the description, so the font and the layout have to be
    // brought in line by hand; the commands below do both themselves.
    recreateFont();
    relayout();
    for (int k = 0; k < 5; ++k)
        zw::pressKey(VK_NEXT);
    // An offset into the text outlasts a new layout, while line numbers change with the font. So
    // the top line is compared with the line that holds this offset.
    const uint32_t reading = gViewport.readingOffset;
    const uint32_t lineHeight = gViewport.lineHeight;
    zb::command(IDM_ACCEL_FONT_BIGGER);
    EXPECT_GT(gViewport.lineHeight.load(), lineHeight);
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(reading));
    EXPECT_EQ(gViewport.firstLineY.load(), kTopMargin);
    zb::command(IDM_ACCEL_FONT_SMALLER);
    // Back at the old size the line height must be the old one exactly.
    EXPECT_EQ(gViewport.lineHeight.load(), lineHeight);
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(reading));
}

TEST_F(Comfort, ARunningAutoScrollGoesOnAtItsSpeedThroughAStep)
{
    openNew("шрифт.txt", zw::paragraphs(300, 12));
    std::strcpy(gFont.description.lfFaceName, "Arial");
    gFont.description.lfHeight = -16;
    recreateFont();
    relayout();
    zb::command(IDM_AUTOSCROLL);
    ASSERT_TRUE(gAutoScroll.autoScrollRunning);
    const uint32_t level = gAutoScroll.speedLevel;
    // Waits until the page has really moved, by pixels or by a whole line, so that the step falls
    // into a scroll under way.
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.firstLineY != kTopMargin || gViewport.topLine > 0; }, 5000));
    zb::command(IDM_ACCEL_FONT_BIGGER);
    EXPECT_EQ(gFont.description.lfHeight, -19);
    EXPECT_TRUE(gAutoScroll.autoScrollRunning);
    EXPECT_EQ(gAutoScroll.speedLevel.load(), level);
    const uint32_t top = gViewport.topLine;
    const int32_t y = gViewport.firstLineY;
    // The position is taken after the step, so the jump of the new layout does not pass for
    // scrolling.
    EXPECT_TRUE(zw::pumpUntil([&] { return gViewport.topLine != top || gViewport.firstLineY != y; }, 5000))
        << "the page goes on moving";
    zb::command(IDM_AUTOSCROLL);
    EXPECT_FALSE(gAutoScroll.autoScrollRunning);
}

TEST_F(Comfort, CtrlWithTheWheelStepsTheFontOneNotchAStepAndNeverScrolls)
{
    openNew("шрифт.txt", zw::paragraphs(200, 12));
    std::strcpy(gFont.description.lfFaceName, "Arial");
    gFont.description.lfHeight = -16;
    recreateFont();
    // Away from the start of the text, where a stray scroll upwards would not show.
    zw::pressKey(VK_NEXT);
    // The delta travels as a signed 16-bit number in the high word: -240 becomes 0xFF10. The pump
    // then lets what the turn has posted take effect.
    const auto wheel = [](int delta, WORD keys) {
        SendMessageA(gApp.mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(keys, WORD(short(delta))), MAKELPARAM(100, 100));
        zw::pump();
    };
    const uint32_t reading = gViewport.readingOffset;
    wheel(WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(gFont.description.lfHeight, -19) << "away from the reader: bigger";
    // From 19 two notches go through 16 to 15.
    wheel(-2 * WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(gFont.description.lfHeight, -15) << "two notches towards: two sizes smaller";
    // 60 of the 120 that make a notch are kept, and the next 60 complete it, for a single step
    // from 15 to 16.
    wheel(WHEEL_DELTA / 2, MK_CONTROL);
    EXPECT_EQ(gFont.description.lfHeight, -15) << "half a notch waits";
    wheel(WHEEL_DELTA / 2, MK_CONTROL);
    EXPECT_EQ(gFont.description.lfHeight, -16);
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(reading)) << "the page did not scroll";
    const uint32_t top = gViewport.topLine;
    wheel(-WHEEL_DELTA, 0);
    EXPECT_GT(gViewport.topLine.load(), top) << "without Ctrl the wheel scrolls";
    EXPECT_EQ(gFont.description.lfHeight, -16);
}

// ---- refused under a dialog ----

TEST_F(Comfort, TheViewCommandsAreRefusedWhileADialogIsUp)
{
    openNew("диалог.txt", zw::paragraphs(40, 12));
    // A copy, taken before the dialog, for the byte comparison at the end.
    const LOGFONTA before = gFont.description;
    const RECT window = [] {
        RECT r = {};
        GetWindowRect(gApp.mainWindow, &r);
        return r;
    }();
    // Posts the menu and the keyboard form of each command once the dialog is up, so they arrive
    // in its modal loop.
    zd::DialogTally tally([] {
        for (WORD command : {IDM_FULLSCREEN, IDM_NIGHT, IDM_FONT_BIGGER, IDM_FONT_SMALLER, IDM_ACCEL_FULLSCREEN,
                             IDM_ACCEL_NIGHT, IDM_ACCEL_FONT_BIGGER, IDM_ACCEL_FONT_SMALLER})
            PostMessageA(gApp.mainWindow, WM_COMMAND, command, 0);
    });
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_GOTO, 0);
    zw::pump();
    tally.finish();
    // Only the Go To dialog itself was opened.
    EXPECT_EQ(tally.total(), 1);
    EXPECT_FALSE(gNight.on);
    EXPECT_FALSE(gFullScreen.on);
    EXPECT_EQ(std::memcmp(&gFont.description, &before, sizeof before), 0);
    RECT after = {};
    GetWindowRect(gApp.mainWindow, &after);
    EXPECT_EQ(after, window);
}

// ---- full screen ----

RECT windowRect()
{
    RECT r = {};
    GetWindowRect(gApp.mainWindow, &r);
    return r;
}

TEST_F(Comfort, F11PutsThePageAloneOnTheWholeScreenAndBackExactlyAsItWas)
{
    openNew("экран.txt", zw::paragraphs(300, 12));
    // Some pages in, so that keeping the reading line on top says more than staying at the start
    // of the text.
    for (int k = 0; k < 3; ++k)
        zw::pressKey(VK_NEXT);
    const RECT before = windowRect();
    const uint32_t reading = gViewport.readingOffset;

    zw::pressKey(VK_F11);
    ASSERT_TRUE(gFullScreen.on);
    // The primary screen, whose top left corner is 0, 0. The whole of it is meant, the taskbar's
    // place included.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_EQ(windowRect(), screen);
    EXPECT_EQ(GetMenu(gApp.mainWindow), nullptr);
    EXPECT_FALSE(IsWindowVisible(gApp.panel));
    EXPECT_FALSE(IsWindowVisible(gApp.scrollBar));
    EXPECT_EQ(GetWindowLongA(gApp.mainWindow, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_EQ(GetWindowLongA(gApp.mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "not topmost";
    EXPECT_EQ(zb::title(), "Zorvaline - экран.txt");
    EXPECT_TRUE(menuChecked(IDM_FULLSCREEN));

    // The page over all of it but the strip along the bottom.
    ASSERT_TRUE(IsWindowVisible(gResize.statusStrip));
    // Both rectangles are in the main window's coordinates. They must meet without a gap or an
    // overlap and fill the screen together.
    const RECT page = zw::rectIn(gApp.view, gApp.mainWindow);
    const RECT strip = zw::rectIn(gResize.statusStrip, gApp.mainWindow);
    EXPECT_EQ(page, (RECT{0, 0, screen.right, strip.top}));
    EXPECT_EQ(strip, (RECT{0, page.bottom, screen.right, screen.bottom}));
    EXPECT_GT(strip.bottom - strip.top, 8);

    // A centred column of 70 average letters; margins in the background.
    const uint32_t column = uint32_t(averageLetterWidth() * 70 + 0.5);
    // The centring can be seen only if there is room left over beside the column.
    ASSERT_LT(column, gViewport.viewWidth - kSideMargins) << "the screen is wider than the column";
    EXPECT_EQ(gViewport.tableWidth.load(), column);
    // Half of what the column leaves free: a view of 1920 with a column of 512 puts the text at
    // 704.
    EXPECT_EQ(textLeft(), int32_t((gViewport.viewWidth - column) / 2));
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(reading)) << "the reading line on top";
    zw::pump();
    const zw::Shot shot(gApp.view);
    const int left = textLeft();
    EXPECT_TRUE(shot.all(0, 0, left, shot.height(), gFont.backgroundColor)) << "the left margin is empty";
    // One pixel past the column's right edge is left unchecked.
    EXPECT_TRUE(shot.all(left + int(column) + 1, 0, shot.width(), shot.height(), gFont.backgroundColor))
        << "the right margin is empty";
    EXPECT_GE(shot.inkLeft(kTopMargin, shot.height(), gFont.backgroundColor), left);

    // The strip starts with the readout the hidden panel holds.
    ASSERT_TRUE(zw::pumpUntil(
        [] { return zd::cp1251Of(gFullScreen.stripText).rfind(zw::percentText() + "    ", 0) == 0; }, 1000))
        << zd::cp1251Of(gFullScreen.stripText);

    zw::pressKey(VK_F11);
    EXPECT_FALSE(gFullScreen.on);
    // The same position and size to the pixel, not merely a window of some size again.
    EXPECT_EQ(windowRect(), before);
    EXPECT_EQ(GetMenu(gApp.mainWindow), gApp.menu);
    EXPECT_TRUE(IsWindowVisible(gApp.panel));
    EXPECT_TRUE(IsWindowVisible(gApp.scrollBar));
    EXPECT_FALSE(IsWindowVisible(gResize.statusStrip));
    EXPECT_FALSE(menuChecked(IDM_FULLSCREEN));
    // The column belongs to full screen: in the window the text takes the layout width again and
    // starts at its usual left edge of 5.
    EXPECT_EQ(gViewport.tableWidth.load(), layoutWidth());
    EXPECT_EQ(textLeft(), 5);
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(reading));
}

TEST_F(Comfort, EscLeavesFullScreenOnlyAndAMaximisedWindowComesBackMaximised)
{
    openNew("экран.txt", zw::paragraphs(100, 12));
    const RECT before = windowRect();
    zw::pressKey(VK_ESCAPE);
    EXPECT_EQ(windowRect(), before) << "Esc in a window does what it did";
    EXPECT_FALSE(gFullScreen.on);

    ShowWindow(gApp.mainWindow, SW_MAXIMIZE);
    zw::pump();
    const RECT maximised = windowRect();
    zw::pressKey(VK_F11);
    ASSERT_TRUE(gFullScreen.on);
    // Full screen is not the maximised state, so the window has to give that up and remember it
    // for the way back.
    EXPECT_FALSE(IsZoomed(gApp.mainWindow));
    zw::pressKey(VK_ESCAPE);
    EXPECT_FALSE(gFullScreen.on);
    EXPECT_TRUE(IsZoomed(gApp.mainWindow));
    EXPECT_EQ(windowRect(), maximised);
    // The rectangle from before maximising must have come through full screen too, although it was
    // never on screen in between.
    ShowWindow(gApp.mainWindow, SW_RESTORE);
    zw::pump();
    EXPECT_EQ(windowRect(), before);
}

TEST_F(Comfort, AnOtherColumnOrTheWholeWidthIsUsedAtOnce)
{
    openNew("экран.txt", zw::paragraphs(100, 12));
    zb::command(IDM_FULLSCREEN);
    ASSERT_TRUE(gFullScreen.on);
    // Written straight into the options, which changes nothing on screen until
    // fullScreenColumnChanged lays the text out anew.
    gOptions.fullScreenColumn = 40;
    fullScreenColumnChanged();
    EXPECT_EQ(gViewport.tableWidth.load(), uint32_t(averageLetterWidth() * 40 + 0.5));
    gOptions.fullScreenColumn = kWholeWidth;
    fullScreenColumnChanged();
    // The whole width is the view less its side margins, with the text at the left edge it has in
    // a window.
    EXPECT_EQ(gViewport.tableWidth.load(), gViewport.viewWidth - kSideMargins);
    EXPECT_EQ(textLeft(), 5);
}

TEST_F(Comfort, ClosingInFullScreenSavesTheWindowFromBefore)
{
    openNew("экран.txt", zw::paragraphs(100, 12));
    // Saved as a plain window, before maximising, to compare the restored rectangle with.
    const std::string windowFile = savedBytes();
    ShowWindow(gApp.mainWindow, SW_MAXIMIZE);
    zw::pump();
    zb::command(IDM_FULLSCREEN);
    ASSERT_TRUE(gFullScreen.on);
    const std::string file = savedBytes();
    // 0x0A is bit 1 and bit 3 together; both must be in the file, or the next start could not tell
    // what to go back to.
    EXPECT_EQ(uint8_t(file[141]) & 0x0A, 0x0A) << "bit 1 full screen, bit 3 maximised before";
    // Bytes 125 to 140 must not pick up the size of the screen, which is what the window covers
    // during this save.
    EXPECT_EQ(file.substr(125, 16), windowFile.substr(125, 16)) << "the restored rectangle from before";
    EXPECT_EQ(uint8_t(file[117]) & 0x08, 0x08) << "a window of before maximised";

    zb::command(IDM_FULLSCREEN);
    // Leaving full screen brings back the maximised window, so it takes this second step to reach
    // the plain one saved first.
    ShowWindow(gApp.mainWindow, SW_RESTORE);
    zw::pump();
    EXPECT_EQ(savedBytes().substr(0, kFixedPartSize), windowFile.substr(0, kFixedPartSize));
}

TEST_F(Comfort, ThePointerHidesOverThePageAfterThreeStillSecondsAndShowsWhenItMoves)
{
    openNew("экран.txt", zw::paragraphs(100, 12));
    zb::command(IDM_FULLSCREEN);
    ASSERT_TRUE(gFullScreen.on);
    // Puts the pointer over the page; the time it stays still is counted from about here.
    SetCursorPos(300, 200);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(zw::pumpUntil([] { return gFullScreen.pointerHidden; }, 5000));
    // The idle time is checked on a tick, so the pointer may hide up to one tick early by this
    // clock.
    EXPECT_GE(GetTickCount() - start, kPointerIdleMs - kFullScreenTickMs);
    // Asks for the cursor as Windows does when the mouse is over the page. With the pointer still
    // at the same place, the answer must be no cursor at all.
    SendMessageA(gApp.mainWindow, WM_SETCURSOR, WPARAM(gApp.view), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), nullptr);
    // The same message brings the cursor back only because the position has changed first.
    SetCursorPos(320, 220);
    SendMessageA(gApp.mainWindow, WM_SETCURSOR, WPARAM(gApp.view), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_FALSE(gFullScreen.pointerHidden);
    EXPECT_NE(GetCursor(), nullptr);
}

// The Settings dialog's column box: 0 or 30 to 200, or the dialog stays.
TEST_F(Comfort, TheColumnBoxTakesZeroOrThirtyToTwoHundred)
{
    // The text typed, whether OK closes the dialog, and the option it leaves. A typed 0 is stored
    // as 255; the column of a refused row is not used.
    const struct {
        const char* typed;
        bool closes;
        uint8_t column;
    } rows[] = {
        {"29", false, 0}, {"201", false, 0}, {"", false, 0},    {"7a", false, 0},  {"-40", false, 0},
        {"30", true, 30}, {"200", true, 200}, {"0", true, 255}, {"120", true, 120}, {"70", true, 70},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // A value that no row stores, so a refused entry leaves 99 and an accepted one is sure to
        // change it.
        gOptions.fullScreenColumn = 99;
        std::string shown;
        bool stayed = false;
        zd::Driver driver("Настройки", [&](HWND d) {
            // Read before the new text goes in, to see that the box was filled from the option.
            shown = zd::windowText(GetDlgItem(d, IDC_SET_COLUMN));
            SetDlgItemTextA(d, IDC_SET_COLUMN, row.typed);
            SendMessageA(d, WM_COMMAND, IDOK, 0);
            // A dialog that is ending is hidden at once but destroyed a little later, so existing
            // alone does not mean that it stayed. One that did stay is cancelled, or the pump
            // would never return.
            stayed = IsWindow(d) && IsWindowVisible(d);
            if (stayed)
                SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_SETTINGS, 0);
        zw::pump();
        ASSERT_NE(driver.finish(), nullptr);
        EXPECT_EQ(shown, "99");
        EXPECT_EQ(stayed, !row.closes);
        // Compared as int, since a uint8_t would be printed as a character when the check fails.
        EXPECT_EQ(int(gOptions.fullScreenColumn), row.closes ? int(row.column) : 99);
    }
}

} // namespace
