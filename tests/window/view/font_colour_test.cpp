// The font and background commands of the real main window: each opens the
// standard dialog, which a watcher thread answers as a user would.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Given to the watcher and compared with the caption it reports, so these tests hold where the
// standard dialogs carry exactly these Russian titles.
const char kFontCaption[] = "Шрифт";
const char kColourCaption[] = "Выбор цвета";

// A book of justified paragraphs, read from a line inside one.
class Look : public testing::Test {
protected:
    void SetUp() override
    {
        // Room for 30 whole lines and 7 pixels more. With a line height of 16 that is 487 pixels,
        // and 487 / 16 gives 30 visible lines. The macro is needed because a fatal failure inside
        // a helper returns from the helper alone, and SetUp would go on.
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 30 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::paragraphs(60, 45)));
        zw::dragThumbTo(41);
        ASSERT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, 41));
    }
    void TearDown() override { zw::restoreDefaultLook(); }
};

// Everything a cancelled dialog must leave as it was.
struct Snapshot {
    // Reads the globals and shoots the view at the moment it is built, so building a second one
    // later gives the state to compare with.
    Snapshot()
        : description(gFont.description), textColor(gFont.textColor), backgroundColor(gFont.backgroundColor),
          lineCells(gLineTable.cells), lineCount(gViewport.lineCount), topLine(gViewport.topLine),
          visibleLines(gViewport.visibleLines), lineHeight(gViewport.lineHeight), page(gApp.view)
    {
    }
    LOGFONTA description;
    COLORREF textColor, backgroundColor;
    // Kept for its address alone and not read through: a new layout may have released the cells it
    // points to. A changed address is how the tests notice a new layout.
    const uint32_t* lineCells;
    uint32_t lineCount, topLine, visibleLines, lineHeight;
    zw::Shot page;
};

void expectUnchanged(const Snapshot& before)
{
    const Snapshot after;
    // Compares the whole structure, including the bytes of lfFaceName behind its terminator, so
    // even a rewrite of the same face name with other trailing bytes fails.
    EXPECT_EQ(std::memcmp(&before.description, &after.description, sizeof(LOGFONTA)), 0);
    EXPECT_EQ(after.textColor, before.textColor);
    EXPECT_EQ(after.backgroundColor, before.backgroundColor);
    EXPECT_EQ(after.lineCells, before.lineCells) << "no new layout";
    EXPECT_EQ(after.lineCount, before.lineCount);
    EXPECT_EQ(after.topLine, before.topLine);
    EXPECT_EQ(after.visibleLines, before.visibleLines);
    EXPECT_EQ(after.lineHeight, before.lineHeight);
    EXPECT_TRUE(after.page == before.page) << "the page looks the same";
}

struct Trigger {
    const char* name;
    const char* caption;
    // A plain function pointer, so the lambdas in the table can capture nothing and work through
    // the globals.
    void (*fire)();
};

// Posted, so the call returns at once and the dialog opens inside the next zw::pump(). The high
// word of wParam stays 0, as for a menu choice, for the accelerator's identifier too.
void postCommand(WPARAM command) { PostMessageA(gApp.mainWindow, WM_COMMAND, command, 0); }
// Sent, so it returns when the button has handled the click. A dialog opened straight from that
// click would run its loop inside this call, so the watcher must be waiting before it.
void clickPanel(int id) { SendDlgItemMessageA(gApp.panel, id, BM_CLICK, 0, 0); }

const Trigger kTriggers[] = {
    {"FontMenu", kFontCaption, [] { postCommand(IDM_FONT); }},
    {"FontAccelerator", kFontCaption, [] { postCommand(IDM_ACCEL_FONT); }},
    {"FontButton", kFontCaption, [] { clickPanel(IDC_TB_FONT); }},
    {"BackgroundMenu", kColourCaption, [] { postCommand(IDM_BACKGROUND); }},
    {"BackgroundButton", kColourCaption, [] { clickPanel(IDC_TB_COLOR); }},
};

class LookCancel : public Look, public testing::WithParamInterface<Trigger> {};

TEST_P(LookCancel, OpensTheDialogAndCancellingChangesNothing)
{
    // Work still queued from SetUp, such as painting, is done first; otherwise it would show up as
    // a difference made by the dialog.
    zw::pump();
    const Snapshot before;
    // Started before the trigger fires: the dialog's modal loop holds this thread until somebody
    // answers it, so nothing after the trigger could start the watcher.
    zw::DialogWatcher watcher(GetParam().caption, IDCANCEL);
    GetParam().fire();
    zw::pump(); // the dialog runs its own loop in here
    EXPECT_NE(watcher.finish(), nullptr) << "no dialog owned by the main window opened";
    EXPECT_EQ(watcher.caption(), GetParam().caption);
    // Lets the page repaint where the dialog stood before the second shot is taken.
    zw::pump();
    expectUnchanged(before);
}

// The name becomes the last part of the test's name, as in
// Triggers/LookCancel.OpensTheDialogAndCancellingChangesNothing/FontMenu, so it must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Triggers, LookCancel, testing::ValuesIn(kTriggers),
                         [](const testing::TestParamInfo<Trigger>& info) { return std::string(info.param.name); });

TEST_F(Look, ColourDialogResetsTheCustomColoursToWhite)
{
    // A colour that is neither white nor black is planted first, so white found afterwards must
    // have been written by the command. The dialog is cancelled, so no choice of the user can be
    // the source.
    for (COLORREF& c : gFont.customColors)
        c = RGB(1, 2, 3);
    zw::DialogWatcher watcher(kColourCaption, IDCANCEL);
    postCommand(IDM_BACKGROUND);
    zw::pump();
    ASSERT_NE(watcher.finish(), nullptr);
    for (COLORREF c : gFont.customColors)
        EXPECT_EQ(c, kWhite);
}

TEST_F(Look, ColourDialogOpensWithBlackSoOkGivesABlackPage)
{
    const Snapshot before;
    zw::DialogWatcher watcher(kColourCaption, IDOK);
    postCommand(IDM_BACKGROUND);
    zw::pump();
    ASSERT_NE(watcher.finish(), nullptr);
    zw::pump();
    EXPECT_EQ(gFont.backgroundColor, RGB(0, 0, 0));
    const zw::Shot page(gApp.view);
    // The strips are the 5 pixels along the top and left edges, the margin before the text. They
    // show the background without depending on the colour or shape of any letter.
    EXPECT_TRUE(page.all(0, 0, page.width(), 5, RGB(0, 0, 0)));
    EXPECT_TRUE(page.all(0, 0, 5, page.height(), RGB(0, 0, 0)));
    // Only the background: no new layout, the text colour stays.
    EXPECT_EQ(gLineTable.cells, before.lineCells);
    EXPECT_EQ(gFont.textColor, before.textColor);
    EXPECT_EQ(gViewport.topLine.load(), before.topLine);
}

// Letters of the Russian alphabet (Windows-1251 "Жжя") drawn black on
// white with `font`, as pixels.
std::vector<COLORREF> drawnLetters(HFONT font)
{
    // Letters reaching past the bitmap are cut, but at the same place in each picture, so pictures
    // stay comparable.
    constexpr int kW = 80, kH = 40;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, not the memory one: a new memory context holds a monochrome
    // bitmap of one pixel, and a bitmap compatible with that would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, font);
    const RECT all = {0, 0, kW, kH};
    // A new bitmap's pixels are undefined, and the comparison covers all of them, not just the
    // letters.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    // TextOutA reads the bytes by the script of the selected font. C6 E6 FF are "Жжя" for a
    // Russian font but "Ææÿ" for a Western one, which is what makes the pictures differ.
    TextOutA(memory, 2, 2, "\xC6\xE6\xFF", 3);
    std::vector<COLORREF> pixels;
    // Row by row: pixel (x, y) lands at y * 80 + x, 3200 entries in all.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels.push_back(GetPixel(memory, x, y));
    // The old objects go back first, because a bitmap still selected in a context cannot be
    // deleted. The font is merely deselected; it stays the caller's, which matters when it is the
    // view's own.
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Draws the letters with a copy of the current description in which the script alone differs, so a
// difference between two results comes from the script. The font made here is deleted here.
std::vector<COLORREF> lettersInScript(BYTE charset)
{
    LOGFONTA lf = gFont.description;
    lf.lfCharSet = charset;
    HFONT font = CreateFontIndirectA(&lf);
    const std::vector<COLORREF> pixels = drawnLetters(font);
    DeleteObject(font);
    return pixels;
}

class FontScripts : public Look, public testing::WithParamInterface<int> {};

// A font dialog or a settings file may name any script; the view draws in
// the Russian one all the same, and the description keeps what it named.
TEST_P(FontScripts, TheViewsFontIsRussianWhateverTheDescriptionNames)
{
    const BYTE named = BYTE(GetParam());
    // Written straight into the description, without a dialog. The font is made anew before the
    // layout, so that the lines are laid out for the new font.
    gFont.description.lfCharSet = named;
    recreateFont();
    relayout();
    // The handle still belongs to the view; GetCurrentObject passes no ownership, so it must not
    // be deleted here.
    HFONT selected = static_cast<HFONT>(GetCurrentObject(gFont.viewDc, OBJ_FONT));
    EXPECT_EQ(GetTextCharset(gFont.viewDc), RUSSIAN_CHARSET);
    EXPECT_EQ(gFont.description.lfCharSet, named) << "the stored byte stays";

    const std::vector<COLORREF> russian = lettersInScript(RUSSIAN_CHARSET);
    // If the face drew both scripts alike, the comparison below would pass for a wrong font as
    // well.
    ASSERT_NE(russian, lettersInScript(ANSI_CHARSET)) << "the letters must tell the scripts apart";
    EXPECT_TRUE(drawnLetters(selected) == russian) << "the view's font draws Cyrillic letters";
}

// The parameter is an int because a BYTE would be treated as a character. RUSSIAN_CHARSET is 204,
// so its case is called Charset204.
INSTANTIATE_TEST_SUITE_P(Look, FontScripts,
                         testing::Values(ANSI_CHARSET, DEFAULT_CHARSET, EASTEUROPE_CHARSET, GREEK_CHARSET,
                                         TURKISH_CHARSET, RUSSIAN_CHARSET),
                         [](const testing::TestParamInfo<int>& info) { return "Charset" + std::to_string(info.param); });

TEST_F(Look, LargerFontKeepsTheTopLineAndFitsFewerLines)
{
    const uint32_t reading = gViewport.readingOffset;
    const uint32_t oldHeight = gViewport.lineHeight;
    const uint32_t oldZero = gCharWidths.width['0'];
    // The font command leaves the smooth-scroll offset alone.
    gViewport.firstLineY = 3;
    // Written on the watcher's thread and read here after finish() has returned.
    bool chosen = false;
    zw::DialogWatcher watcher(kFontCaption, IDOK, [&chosen](HWND dialog) {
        // In the standard font dialog cmb1 is the face list and cmb3 the size list. The face comes
        // first, and a face that is not found skips the size and leaves chosen false.
        chosen = zd::chooseInCombo(dialog, cmb1, "Liberation Sans") && zd::chooseInCombo(dialog, cmb3, "20");
    });
    postCommand(IDM_FONT);
    zw::pump();
    ASSERT_NE(watcher.finish(), nullptr);
    ASSERT_TRUE(chosen) << "no Liberation Sans at 20 points in the font dialog";
    zw::pump();

    EXPECT_STREQ(gFont.description.lfFaceName, "Liberation Sans");
    // A negative lfHeight is a character height in pixels: 20 * 96 / 72 is about 26.7, so roughly
    // -27. Points taken for pixels would give -20 and fail.
    EXPECT_LT(gFont.description.lfHeight, -20) << "20 points at 96 dpi";
    const uint32_t height = gViewport.lineHeight;
    EXPECT_GT(height, oldHeight);
    EXPECT_GT(gCharWidths.width['0'], oldZero);
    SIZE zero = {};
    GetTextExtentPoint32A(gFont.viewDc, "0", 1, &zero);
    EXPECT_EQ(height, uint32_t(zero.cy)) << "the view's context has the new font";

    const uint32_t viewHeight = uint32_t(zw::clientSize(gApp.view).cy);
    EXPECT_EQ(gViewport.visibleLines.load(), viewHeight / height);
    // The view is 30 old lines and 7 pixels high, so even one pixel more per line loses a line: at
    // 16 pixels it is 487 high, and 487 / 17 is 28.
    EXPECT_LT(gViewport.visibleLines.load(), 30u);
    const uint32_t top = gViewport.topLine;
    // Line numbers change with the layout, so the byte offset is what must be kept: it has to lie
    // from the top line's start up to, but not including, the next line's.
    EXPECT_LE(lineStart(gLineTable, top), reading);
    EXPECT_LT(reading, lineStart(gLineTable, top + 1));
    EXPECT_EQ(gViewport.firstLineY.load(), 3);
    const zw::ScrollState s = zw::scrollState();
    EXPECT_EQ(s.page, gViewport.visibleLines.load());
    EXPECT_EQ(s.max, int(gViewport.lineCount));
    EXPECT_EQ(s.pos, int(top));
}

// With no face in the description (a fresh settings file) the dialog opens
// on the face and size the page is drawn in, offers no vertical ("@")
// faces, and OK without a change keeps that face.
TEST_F(Look, FontDialogOpensOnTheViewsFont)
{
    zw::restoreDefaultLook();
    ASSERT_EQ(gFont.description.lfFaceName[0], '\0');
    char face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceA(gFont.viewDc, sizeof face, face), 0);
    TEXTMETRICA metrics = {};
    ASSERT_TRUE(GetTextMetricsA(gFont.viewDc, &metrics));
    // Cell height without internal leading is the character height the point size refers to. At 96
    // dpi, 16 such pixels are 16 * 72 / 96 = 12 points; MulDiv rounds to the nearest.
    const int points =
        MulDiv(metrics.tmHeight - metrics.tmInternalLeading, 72, GetDeviceCaps(gFont.viewDc, LOGPIXELSY));

    std::string shownFace, shownSize;
    std::vector<std::string> vertical;
    LRESULT faces = 0;
    zw::DialogWatcher watcher(kFontCaption, IDOK, [&](HWND dialog) {
        shownFace = zd::windowText(GetDlgItem(dialog, cmb1));
        shownSize = zd::windowText(GetDlgItem(dialog, cmb3));
        HWND combo = GetDlgItem(dialog, cmb1);
        faces = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < faces; ++i) {
            char name[256] = {};
            // The length leaves out the terminator, so anything below 256 fits. The buffer is
            // cleared for each entry, so a name too long to copy stays empty and is not taken for
            // a vertical face.
            if (SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof name))
                SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(name));
            if (name[0] == '@')
                vertical.push_back(name);
        }
    });
    postCommand(IDM_FONT);
    zw::pump();
    ASSERT_NE(watcher.finish(), nullptr);
    zw::pump();

    EXPECT_EQ(shownFace, face);
    EXPECT_EQ(shownSize, std::to_string(points));
    // An empty list would have no vertical faces either and prove nothing.
    EXPECT_GT(faces, 1);
    // The streamed text is evaluated on failure alone, so vertical[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(vertical.empty()) << vertical.size() << " vertical faces offered, the first " << vertical[0];
    EXPECT_STREQ(gFont.description.lfFaceName, face);
    char drawn[LF_FACESIZE] = {};
    GetTextFaceA(gFont.viewDc, sizeof drawn, drawn);
    EXPECT_STREQ(drawn, face);
}

TEST_F(Look, FontDialogColourBoxSetsTheTextColourOnly)
{
    // No RGB value equals CLR_INVALID, so a colour box without red is caught by the assertion on
    // picked.
    COLORREF picked = CLR_INVALID;
    zw::DialogWatcher watcher(kFontCaption, IDOK, [&picked](HWND dialog) {
        // A face with Cyrillic glyphs: the dialog's own first pick may have none.
        zd::chooseInCombo(dialog, cmb1, "Liberation Sans");
        HWND combo = GetDlgItem(dialog, cmb4);
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const COLORREF c = COLORREF(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0));
            if (c == RGB(255, 0, 0)) {
                // CB_SETCURSEL sends no notification by itself, so the dialog is told of the
                // change as it would be after a user's choice.
                SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(combo));
                picked = c;
            }
        }
    });
    postCommand(IDM_FONT);
    zw::pump();
    ASSERT_NE(watcher.finish(), nullptr);
    ASSERT_EQ(picked, RGB(255, 0, 0)) << "no red in the font dialog's colour box";
    zw::pump();
    EXPECT_EQ(gFont.textColor, RGB(255, 0, 0));
    EXPECT_EQ(gFont.backgroundColor, kWhite);
    const zw::Shot page(gApp.view);
    // The ink is red, blended into white at the glyphs' edges; nothing is
    // drawn in the old black.
    int red = 0, other = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const COLORREF c = page.at(x, y);
            if (c == kWhite)
                continue;
            // Red half blended into white is about (255, 128, 128): green equals blue, so it
            // counts as red. Grey (128, 128, 128) counts as other, and so would the fringes of
            // subpixel smoothing, whose green and blue differ.
            if (GetRValue(c) == 255 && GetGValue(c) == GetBValue(c))
                ++red;
            else
                ++other;
        }
    // Guards against an empty page, on which no pixel would be wrong.
    EXPECT_GT(red, 1000);
    EXPECT_EQ(other, 0);
    // Pale edge pixels alone would not prove the full colour; at least one pixel must be pure red.
    EXPECT_TRUE(page.any(0, 0, page.width(), page.height(), RGB(255, 0, 0)));
}

} // namespace
