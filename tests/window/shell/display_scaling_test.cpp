// Display scaling: the window at the DPI of the prefix it runs in (the
// test command runs these suites in prefixes at 96, 120, 144 and 192 DPI and
// names the DPI in ZORVA_EXPECT_DPI), WM_DPICHANGED sent as Windows would,
// the toolbar pictures enlarged, and the settings file in 96-DPI units.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/dpi.h"
#include "res/resource.h"
#include "shell/button_picture.h"
#include "shell/full_screen.h"
#include "shell/settings.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/font.h"
#include "view/resize.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

// An unset or empty variable means 96. Text that is no number comes out of atoi as 0, which has no
// row in kScales, so DpiWindow's SetUp fails the test instead of running it at a guessed DPI.
UINT expectedDpi()
{
    const char* named = std::getenv("ZORVA_EXPECT_DPI");
    return named && *named ? UINT(std::atoi(named)) : 96;
}

// What the window measures at each DPI the tests run at, worked out by hand
// from the sizes at 96 DPI.
struct Scale {
    UINT dpi;
    int panelHeight;    // 32
    int scrollBarWidth; // 20
    int button;         // 24 x 24
    int autoWidth;      // 50
    int topMargin;      // 5
    int sideMargins;    // 10
    int fontHeight;     // the view font made for a description of -16
};

// Sizes are rounded to the nearest pixel, halves up, as MulDiv does: at 120 DPI the 50 becomes
// 62.5 and so 63, and the 5 becomes 6.25 and so 6. Each column is scaled by itself from its 96-DPI
// value, which is why the side margins at 120 DPI are 13 (from 12.5) and not twice the top
// margin's 6.
const Scale kScales[] = {
    {96, 32, 20, 24, 50, 5, 10, 16},
    {120, 40, 25, 30, 63, 6, 13, 20},
    {144, 48, 30, 36, 75, 8, 15, 24},
    {192, 64, 40, 48, 100, 10, 20, 32},
};

// Returns a pointer into the static table, or null for a DPI without a row; callers assert on it
// before they read a size.
const Scale* scaleAt(UINT dpi)
{
    for (const Scale& s : kScales) {
        if (s.dpi == dpi)
            return &s;
    }
    return nullptr;
}

// The character height of the font now selected in the view's DC: the cell height without the
// internal leading. That is the measure a negative lfHeight asks for, so it can be compared with
// fontHeight().
int charHeight()
{
    TEXTMETRICA metrics = {};
    GetTextMetricsA(gFont.viewDc, &metrics);
    return int(metrics.tmHeight - metrics.tmInternalLeading);
}

// The height the view's font was made with (negative: a character height).
int fontHeight()
{
    // Reads what the font object was created with, not what the mapper made of it. A font created
    // with height 0 therefore gives 0 here, whatever size it draws at.
    LOGFONTA made = {};
    GetObjectA(gFont.font, sizeof made, &made);
    return -made.lfHeight;
}

SIZE sizeOf(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

HWND panelItem(int id)
{
    return GetDlgItem(gApp.panel, id);
}

// Writes a picture only when ZORVA_SHOT_DIR names a directory. The DPI in the file name is the
// window's current one, not that of the run: after a change from 96 to 192 the file ends in -192.
void saveShot(HWND window, const char* name)
{
    char path[MAX_PATH] = {};
    const char* dir = std::getenv("ZORVA_SHOT_DIR");
    if (!dir || !*dir)
        return;
    std::snprintf(path, sizeof path, "%s\\%s-%u.ppm", dir, name, unsigned(gApp.dpi));
    zw::Shot(window).save(path);
}

// The main window's look at the DPI of the run, and the font as -16 at 96 DPI.
class DpiWindow : public zb::BookTest {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        scale_ = scaleAt(expectedDpi());
        // Taken before the assertion below: GoogleTest calls TearDown even after a fatal failure
        // in SetUp, and TearDown moves the window back to this rectangle.
        GetWindowRect(gApp.mainWindow, &window_);
        ASSERT_NE(scale_, nullptr) << "no sizes for " << expectedDpi() << " DPI";
    }
    void TearDown() override
    {
        // Tests here resize and move the main window, which outlives them, so its rectangle is put
        // back before the next test measures anything.
        MoveWindow(gApp.mainWindow, window_.left, window_.top, window_.right - window_.left,
                   window_.bottom - window_.top, TRUE);
        zw::restoreDefaultLook();
        zb::BookTest::TearDown();
    }
    // The order matters: the font is made from the description, the layout is then done with that
    // font, and pump() lets the repaint happen before a test measures or takes a shot. Only the
    // face and the height are set; the description's other fields stay as they were.
    void useFont16()
    {
        std::strcpy(gFont.description.lfFaceName, "Arial");
        gFont.description.lfHeight = -16;
        recreateFont();
        relayout();
        InvalidateRect(gApp.view, nullptr, FALSE);
        zw::pump();
    }
    const Scale* scale_ = nullptr;
    RECT window_ = {};
};

TEST_F(DpiWindow, ThePrefixRunsAtTheDpiNamedAndTheWindowTookIt)
{
    // Three sources have to agree with the environment: the screen DC, the value the program
    // keeps, and what windowDpi() finds for the window. If they differ, the sizes checked by the
    // other tests mean nothing.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(UINT(GetDeviceCaps(screen, LOGPIXELSY)), expectedDpi());
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(gApp.dpi, expectedDpi());
    EXPECT_EQ(windowDpi(gApp.mainWindow), expectedDpi());
}

TEST_F(DpiWindow, AFirstStartOpensTheWindowAt600By300In96DpiUnits)
{
    // No bigger than the system lets a window be (at 192 DPI, than the desktop).
    const RECT& r = zw::startState().window;
    // At 120 DPI this is 750 by 375 pixels and at 192 DPI 1200 by 600, unless the system's largest
    // tracking size is smaller.
    EXPECT_EQ(r.right - r.left, std::min(MulDiv(600, int(scale_->dpi), 96), GetSystemMetrics(SM_CXMAXTRACK)));
    EXPECT_EQ(r.bottom - r.top, std::min(MulDiv(300, int(scale_->dpi), 96), GetSystemMetrics(SM_CYMAXTRACK)));
}

TEST_F(DpiWindow, EverySizeInPixelsIsScaledFromItsSizeAt96Dpi)
{
    openNew("масштаб.txt", zw::paragraphs(60, 12));
    useFont16();
    const RECT client = {0, 0, zw::clientSize(gApp.mainWindow).cx, zw::clientSize(gApp.mainWindow).cy};
    const RECT panel = zw::rectIn(gApp.panel, gApp.mainWindow);
    const RECT bar = zw::rectIn(gApp.scrollBar, gApp.mainWindow);
    const RECT view = zw::rectIn(gApp.view, gApp.mainWindow);
    EXPECT_EQ(panel.bottom - panel.top, scale_->panelHeight);
    EXPECT_EQ(panel.right, client.right);
    EXPECT_EQ(bar.right - bar.left, scale_->scrollBarWidth) << "whatever the system metric says";
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.top, scale_->panelHeight);
    EXPECT_EQ(view.top, scale_->panelHeight);
    EXPECT_EQ(view.right, bar.left);
    // Relies on the button ids from IDC_TB_OPEN to IDC_TB_SETTINGS being consecutive and on each
    // of them being a square button. A wider control given an id inside this range would fail
    // here.
    for (int id = IDC_TB_OPEN; id <= IDC_TB_SETTINGS; ++id) {
        const SIZE size = sizeOf(panelItem(id));
        EXPECT_EQ(size.cx, scale_->button) << "button " << id;
        EXPECT_EQ(size.cy, scale_->button) << "button " << id;
    }
    EXPECT_EQ(sizeOf(panelItem(IDC_TB_AUTOSCROLL)).cx, scale_->autoWidth);
    EXPECT_EQ(gViewport.topMargin.load(), scale_->topMargin);
    EXPECT_EQ(gViewport.sideMargins.load(), uint32_t(scale_->sideMargins));
    // The text is at its very top, so the first line starts right below the top margin.
    EXPECT_EQ(gViewport.firstLineY.load(), scale_->topMargin);
    // The side margins are one sum for both sides, so they are taken off the view's width once: 13
    // pixels at 120 DPI.
    EXPECT_EQ(gViewport.tableWidth.load(), gViewport.viewWidth - uint32_t(scale_->sideMargins));
    EXPECT_EQ(fontHeight(), scale_->fontHeight);
    EXPECT_EQ(gFont.description.lfHeight, -16) << "the description stays the font at 96 DPI";
    saveShot(gApp.mainWindow, "window");
}

TEST_F(DpiWindow, NothingOnThePanelIsCutOff)
{
    // A window as wide, at 96-DPI units, as one that shows the whole panel.
    zw::setMainClientSize(MulDiv(480, int(scale_->dpi), 96), MulDiv(300, int(scale_->dpi), 96));
    openNew("масштаб.txt", zw::numberedLines(5));
    // Going to the end makes the readout show its longest text. The assertion after it matters
    // because the width measured below is that of the literal "100%".
    zw::pressKey(VK_END);
    ASSERT_EQ(zw::percentText(), "100%");
    HWND percent = panelItem(IDC_TB_PERCENT);
    HDC dc = GetDC(percent);
    // A DC from GetDC starts with the system font, so the control's own font has to be selected or
    // the width would be that of other letters. The previous font goes back in before the DC is
    // released.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(percent, WM_GETFONT, 0, 0)));
    SIZE text = {};
    GetTextExtentPoint32W(dc, L"100%", 4, &text);
    SelectObject(dc, previous);
    ReleaseDC(percent, dc);
    // What shows of the readout: its part inside the panel's client area.
    const SIZE panelSize = zw::clientSize(gApp.panel);
    const RECT panelClient = {0, 0, panelSize.cx, panelSize.cy};
    RECT shown = {};
    const RECT placed = zw::rectIn(percent, gApp.panel);
    // With no overlap IntersectRect sets the result to an empty rectangle, so a readout wholly
    // outside the panel counts as 0 pixels wide and fails the check below.
    IntersectRect(&shown, &placed, &panelClient);
    EXPECT_LE(text.cx, shown.right - shown.left) << "\"100%\" is " << text.cx << " px wide in a readout of "
                                                 << shown.right - shown.left;
    EXPECT_LE(text.cy, shown.bottom - shown.top);

    // Every button and the slider whole; the readouts (text at their top)
    // may reach past the panel's frame, as they always have.
    std::vector<RECT> taken;
    for (int id : {IDC_TB_OPEN, IDC_TB_FONT, IDC_TB_COLOR, IDC_TB_SLOWER, IDC_TB_SPEED, IDC_TB_FASTER, IDC_TB_RATE,
                   IDC_TB_AUTOSCROLL, IDC_TB_SETTINGS, IDC_TB_PERCENT}) {
        const RECT r = zw::rectIn(panelItem(id), gApp.panel);
        // The two readouts are let off the bounds check only; they still take part in the overlap
        // check.
        if (id != IDC_TB_RATE && id != IDC_TB_PERCENT) {
            EXPECT_GE(r.left, 0) << "control " << id;
            EXPECT_GE(r.top, 0) << "control " << id;
            EXPECT_LE(r.bottom, panelSize.cy) << "control " << id << " is cut at the panel's bottom";
            EXPECT_LE(r.right, panelSize.cx) << "control " << id;
        }
        // Comparing with the controls already placed covers each pair once. Right and bottom edges
        // are exclusive, so two controls that merely touch do not count as overlapping.
        for (const RECT& other : taken) {
            RECT both = {};
            EXPECT_FALSE(IntersectRect(&both, &r, &other)) << "control " << id << " overlaps another";
        }
        taken.push_back(r);
    }
    saveShot(gApp.panel, "panel");
}

// The picture of the Open button as the program loads it, at 96 DPI.
std::vector<uint32_t> pixelsOf(HBITMAP bitmap, int& width, int& height)
{
    BITMAP shape = {};
    GetObjectW(bitmap, sizeof shape, &shape);
    width = shape.bmWidth;
    height = shape.bmHeight;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first, so pixel (x, y) is at y * width + x. At 32
    // bits a row needs no padding, and width times height values hold the whole picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // The top byte of a 32-bit RGB pixel carries no colour and may hold anything; without the mask
    // equal colours could compare as different.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

TEST_F(DpiWindow, AButtonShowsItsWholePictureAtTheButtonsSize)
{
    HBITMAP loaded = static_cast<HBITMAP>(
        LoadImageA(gApp.instance, MAKEINTRESOURCEA(IDB_OPEN), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    ASSERT_NE(loaded, nullptr);
    int w = 0;
    int h = 0;
    // The pixels are copied out here, so the bitmap can be deleted at once.
    const std::vector<uint32_t> source = pixelsOf(loaded, w, h);
    DeleteObject(loaded);
    ASSERT_EQ(w, 24);
    HWND button = panelItem(IDC_TB_OPEN);
    InvalidateRect(button, nullptr, TRUE);
    zw::pump();
    const zw::Shot shot(button);
    ASSERT_EQ(shot.width(), scale_->button);
    ASSERT_EQ(shot.height(), scale_->button);
    const std::set<uint32_t> sourceColours(source.begin(), source.end());
    int foreign = 0;
    int differ = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const COLORREF c = shot.at(x, y);
            // A COLORREF has red in its low byte, while the pixels from GetDIBits have blue there.
            // The channels are put in the order 0xRRGGBB so that the two can be compared.
            const uint32_t rgb = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            if (!sourceColours.count(rgb))
                ++foreign;
            // The source pixel is found by integer division, which gives plain enlargement in
            // blocks: at 192 DPI the button is 48 wide, and columns 4 and 5 both come from source
            // column 2 (5 * 24 / 48 = 2).
            if (rgb != source[size_t(y * h / shot.height()) * size_t(w) + size_t(x * w / shot.width())])
                ++differ;
        }
    }
    // 96 and 192 are whole scales and must match the blocks exactly. At 120 and 144 the blending
    // has to bring in colours that the source does not have; enlarging by repeated pixels would
    // leave foreign at 0.
    if (scale_->dpi % 96 == 0) {
        EXPECT_EQ(differ, 0) << "at a whole scale every pixel is a block of the picture's";
    } else {
        EXPECT_GT(foreign, 0) << "at " << scale_->dpi << " DPI the picture is blended, not blocky";
    }
    saveShot(button, "open-button");
}

TEST_F(DpiWindow, TheSavedRectangleIsIn96DpiUnitsAndReadBackToTheSamePixels)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(gApp.mainWindow, &placement);
    // The restored position, which stays the same while a window is maximized or minimized, is
    // what the saved numbers are compared with.
    const RECT normal = placement.rcNormalPosition;
    saveSettings();
    const std::string bytes = zb::settingsBytes();
    // The rectangle takes four LONGs, 16 bytes from offset 125, so the file must reach 141 bytes
    // before they are read.
    ASSERT_GE(bytes.size(), 141u);
    LONG stored[4] = {};
    // Offset 125 is not aligned for a LONG, hence a copy and not a cast pointer.
    std::memcpy(stored, bytes.data() + 125, sizeof stored);
    const LONG pixels[4] = {normal.left, normal.top, normal.right, normal.bottom};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(stored[k], MulDiv(pixels[k], 96, int(scale_->dpi))) << "coordinate " << k;

    // Going from file to pixels and back is exact because the scale is never below 1, so the
    // rounding is undone on the way back. At 120 DPI 430 becomes 537.5, rounded to 538, and 538 *
    // 96 / 120 = 430.4 gives 430 again. From pixels to file and back some values would shift by
    // one.
    const WindowRect file = {40, 30, 640, 430};
    const RECT back = rectFromFile(file);
    EXPECT_EQ(back, (RECT{MulDiv(40, int(scale_->dpi), 96), MulDiv(30, int(scale_->dpi), 96),
                          MulDiv(640, int(scale_->dpi), 96), MulDiv(430, int(scale_->dpi), 96)}));
    const WindowRect again = rectForFile(back);
    EXPECT_EQ(std::memcmp(&again, &file, sizeof file), 0) << "a read and a write give the file's bytes back";
}

TEST_F(DpiWindow, AFontStepStoresTheListedSizeAt96DpiAndDrawsItScaled)
{
    openNew("шаг.txt", zw::paragraphs(40, 12));
    useFont16();
    // The whole structure is kept, not just the height: a step up and a step down must give back
    // the same description byte for byte.
    const LOGFONTA before = gFont.description;
    zb::command(IDM_ACCEL_FONT_BIGGER);
    // 14 points are 14 * 96 / 72 = 18.67 pixels, rounded to 19. The description holds this number
    // at any DPI, while the font drawn at 120 DPI is 23.75 rounded to 24.
    EXPECT_EQ(gFont.description.lfHeight, -19) << "14 points at 96 DPI";
    EXPECT_EQ(fontHeight(), MulDiv(19, int(scale_->dpi), 96));
    zb::command(IDM_ACCEL_FONT_SMALLER);
    EXPECT_EQ(std::memcmp(&gFont.description, &before, sizeof before), 0);
    EXPECT_EQ(fontHeight(), scale_->fontHeight);
}

TEST_F(DpiWindow, TheFontDialogShowsTheSizeDrawnAndItsChoiceIsStoredAt96Dpi)
{
    openNew("диалог.txt", zw::paragraphs(40, 12));
    useFont16();
    char shownSize[16] = {};
    bool chosen = false;
    // The size the dialog opened with is read before another is chosen, since the choice
    // overwrites that field. cmb1 is the common font dialog's list of faces and cmb3 its list of
    // sizes.
    zw::DialogWatcher watcher("Шрифт", IDOK, [&](HWND dialog) {
        GetDlgItemTextA(dialog, cmb3, shownSize, sizeof shownSize);
        chosen = zd::chooseInCombo(dialog, cmb1, "Liberation Sans") && zd::chooseInCombo(dialog, cmb3, "18");
    });
    // Posted, so this call returns at once and the dialog comes up while pump() runs, with the
    // watcher already waiting for it.
    PostMessageW(gApp.mainWindow, WM_COMMAND, IDM_FONT, 0);
    zw::pump();
    ASSERT_NE(watcher.finish(), nullptr);
    ASSERT_TRUE(chosen) << "no Liberation Sans at 18 points in the font dialog";
    zw::pump();
    EXPECT_STREQ(shownSize, "12") << "16 px at 96 DPI are 12 points at every DPI";
    // 18 * 96 / 72 = 24 pixels. At 144 DPI the dialog works with 36 pixels for the same 18 points,
    // and that must be brought back to 24 before it is stored.
    EXPECT_EQ(gFont.description.lfHeight, -24) << "18 points at 96 DPI";
    EXPECT_EQ(fontHeight(), MulDiv(24, int(scale_->dpi), 96));
}

TEST_F(DpiWindow, AFreshFontIsItsOwnHeightAt96DpiScaled)
{
    setDefaultFontDescription();
    recreateFont();
    // Height 0 is the mapper's own height, the same at every DPI here
    // (Liberation Sans, 8 x 16 for "0").
    LOGFONTA lf = gFont.description;
    // A second font from the same description, made without the program's scaling, shows what the
    // mapper gives for height 0. It is measured in a memory DC so that the view's DC is left
    // alone.
    HFONT own = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, own);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    // The font must be out of the DC before it is deleted; one still selected cannot be deleted
    // properly.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(own);
    const int at96 = metrics.tmHeight - metrics.tmInternalLeading;
    // Measured at 96 DPI: were the mapper to scale height 0 itself, the
    // view's font would be scaled twice.
    ASSERT_EQ(at96, 14) << "height 0 is no longer Liberation Sans's own 14 px here";
    EXPECT_EQ(gFont.description.lfHeight, 0) << "the description stays as the file gave it";
    if (scale_->dpi == 96) {
        // At 96 DPI there is nothing to scale, so height 0 goes to the font unchanged and
        // fontHeight() reads 0, not 14.
        EXPECT_EQ(fontHeight(), 0) << "made as today";
    } else {
        // At 120 DPI 14 pixels become 17.5, rounded to 18; at 144 they are 21 and at 192 they are
        // 28. Scaling the 0 itself would give 0 and leave the text small.
        EXPECT_EQ(fontHeight(), MulDiv(at96, int(scale_->dpi), 96)) << "height 0 gives " << at96 << " px";
        // One pixel of play, as a font's real metrics are rounded when it is realized and need not
        // equal the height asked for.
        EXPECT_NEAR(charHeight(), MulDiv(at96, int(scale_->dpi), 96), 1);
    }
}

// WM_DPICHANGED as Windows sends it when the window reaches a monitor of
// another scaling; Wine never sends it.
TEST_F(DpiWindow, ADpiChangeRemakesFontPanelAndMetricsWithTheReadingLineOnTop)
{
    openNew("монитор.txt", zw::paragraphs(300, 12));
    useFont16();
    // Four pages down, so that the reading position is away from the start of the text, where a
    // lost position would go unnoticed.
    for (int k = 0; k < 4; ++k)
        zw::pressKey(VK_NEXT);
    const uint32_t reading = gViewport.readingOffset;
    RECT start = {};
    GetWindowRect(gApp.mainWindow, &start);
    const UINT from = gApp.dpi;
    // A run at 96 goes up to 192 and the other runs go down to 96. The target is never the current
    // DPI, and kScales has a row for it.
    const UINT to = from == 96 ? 192 : 96;
    const Scale* target = scaleAt(to);
    ASSERT_NE(target, nullptr);

    // Within the virtual desktop, which keeps a window no bigger than itself.
    RECT suggested = {start.left + 10, start.top + 10, start.left + 710, start.top + 530};
    // Both halves of wParam carry the DPI, for x and y, and lParam points to the suggested
    // rectangle. The message is sent, not posted, so the local rectangle is still there while it
    // is handled.
    SendMessageW(gApp.mainWindow, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    zw::pump();
    RECT now = {};
    GetWindowRect(gApp.mainWindow, &now);
    EXPECT_EQ(now, suggested);
    EXPECT_EQ(gApp.dpi, to) << "kept from wParam, whatever GetDpiForWindow says";
    EXPECT_EQ(zw::rectIn(gApp.panel, gApp.mainWindow).bottom, target->panelHeight);
    const RECT bar = zw::rectIn(gApp.scrollBar, gApp.mainWindow);
    EXPECT_EQ(bar.right - bar.left, target->scrollBarWidth);
    EXPECT_EQ(sizeOf(panelItem(IDC_TB_OPEN)).cx, target->button);
    EXPECT_EQ(fontHeight(), target->fontHeight);
    EXPECT_EQ(gViewport.tableWidth.load(), gViewport.viewWidth - uint32_t(target->sideMargins))
        << "laid out for the new width";
    // lineHolding() is asked after the new layout: line numbers change with the width and the
    // font, so the text offset is what identifies the place, not the old top line.
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(reading));
    EXPECT_EQ(gViewport.firstLineY.load(), target->topMargin);
    EXPECT_EQ(gFont.description.lfHeight, -16);
    saveShot(gApp.mainWindow, "after-dpi-change");

    // The way back is compared with the offset held at the new DPI, not with the one from before
    // the first change.
    const uint32_t readingThere = gViewport.readingOffset;
    SendMessageW(gApp.mainWindow, WM_DPICHANGED, MAKEWPARAM(from, from), reinterpret_cast<LPARAM>(&start));
    zw::pump();
    GetWindowRect(gApp.mainWindow, &now);
    EXPECT_EQ(now, start);
    EXPECT_EQ(gApp.dpi, from);
    EXPECT_EQ(zw::rectIn(gApp.panel, gApp.mainWindow).bottom, scale_->panelHeight);
    EXPECT_EQ(fontHeight(), scale_->fontHeight);
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(readingThere));
}

TEST_F(DpiWindow, InFullScreenADpiChangeKeepsTheWholeMonitorAndScalesTheStrip)
{
    openNew("экран.txt", zw::paragraphs(100, 12));
    zb::command(IDM_FULLSCREEN);
    ASSERT_TRUE(gFullScreen.on);
    RECT screen = {};
    GetWindowRect(gApp.mainWindow, &screen);
    const int strip = gResize.stripHeight;
    const UINT from = gApp.dpi;
    const UINT to = from == 96 ? 192 : 96;
    RECT suggested = {10, 10, 500, 400};
    SendMessageW(gApp.mainWindow, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    zw::pump();
    RECT now = {};
    GetWindowRect(gApp.mainWindow, &now);
    EXPECT_EQ(now, screen) << "the monitor, not the rectangle suggested for a window";
    // Only the padding, 2 units above and 2 below, follows the DPI; the rest of the strip keeps
    // its height. From 96 to 192 it grows by 4 pixels (less 4, plus 8). From 120 to 96 it shrinks
    // by 2, as 2.5 is rounded to 3 on each side.
    EXPECT_EQ(gResize.stripHeight, strip - 2 * MulDiv(2, int(from), 96) + 2 * MulDiv(2, int(to), 96))
        << "its padding scaled";
    // The view ends where the strip begins and the strip reaches the window's bottom edge, so a
    // strip of another height leaves neither a gap nor a covered line of text.
    EXPECT_EQ(zw::rectIn(gResize.statusStrip, gApp.mainWindow).top, zw::rectIn(gApp.view, gApp.mainWindow).bottom);
    EXPECT_EQ(zw::rectIn(gResize.statusStrip, gApp.mainWindow).bottom, screen.bottom - screen.top);
    SendMessageW(gApp.mainWindow, WM_DPICHANGED, MAKEWPARAM(from, from), reinterpret_cast<LPARAM>(&suggested));
    zw::pump();
    EXPECT_EQ(gResize.stripHeight, strip);
    // The same command turns full screen off again. The main window is shared, so the tests that
    // follow would otherwise measure it without its frame.
    zb::command(IDM_FULLSCREEN);
    EXPECT_FALSE(gFullScreen.on);
}

// A small picture whose every pixel can be checked by eye.
HBITMAP checker()
{
    // Black, white / white, black; top row first.
    const uint32_t pixels[4] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Two 32-bit pixels make a row of 8 bytes with no padding, so the 16 bytes fit the bitmap as
    // they are. The negative height above keeps the top row first. The caller deletes the bitmap.
    std::memcpy(bits, pixels, sizeof pixels);
    return bitmap;
}

TEST(DpiPicture, AWholeScaleMakesBlocksAndAnotherBlendsNeighbours)
{
    HBITMAP source = checker();
    ASSERT_NE(source, nullptr);
    struct Case {
        int size;
        std::vector<uint32_t> want; // top row first
    };
    // At size 4 each source pixel becomes a 2 x 2 block. At size 3 the middle of a side lies
    // halfway between black and white, 127.5, expected as 0x80; so does the centre, the mean of
    // two black and two white pixels.
    const Case cases[] = {
        {4, {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF,
             0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000}},
        // The middle pixel sits between all four: grey; the corners keep theirs.
        {3, {0x000000, 0x808080, 0xFFFFFF, 0x808080, 0x808080, 0x808080, 0xFFFFFF, 0x808080, 0x000000}},
    };
    for (const Case& c : cases) {
        // The result is a bitmap of its own that the caller deletes; the source is left intact and
        // serves the next case too.
        HBITMAP made = scaledPicture(source, c.size, c.size);
        ASSERT_NE(made, nullptr);
        int w = 0;
        int h = 0;
        EXPECT_EQ(pixelsOf(made, w, h), c.want) << c.size << " x " << c.size;
        EXPECT_EQ(w, c.size);
        DeleteObject(made);
    }
    // A width of 0 gives null, not an empty bitmap, so callers have to check the result before
    // using it.
    EXPECT_EQ(scaledPicture(source, 0, 3), nullptr);
    DeleteObject(source);
}

} // namespace
