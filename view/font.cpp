#include "view/font.h"

#include <commdlg.h>

#include <cstddef>
#include <cstring>

#include "base/app.h"
#include "base/wide_text.h"
#include "base/dpi.h"
#include "view/document.h"
#include "view/find.h"
#include "view/night_page.h"
#include "view/paint_guard.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

// The dialogs' structures as the 32-bit program passes them.
static_assert(sizeof(void*) != 4 || sizeof(CHOOSEFONTW) == 60, "CHOOSEFONTW is 60 bytes");
static_assert(sizeof(void*) != 4 || sizeof(CHOOSECOLORW) == 36, "CHOOSECOLORW is 36 bytes");
static_assert(offsetof(LOGFONTA, lfFaceName) == offsetof(LOGFONTW, lfFaceName), "the fonts differ in their face only");

FontState gFont = {{}, RGB(0, 0, 0), RGB(255, 255, 255), nullptr, nullptr, nullptr, {}, {}};

void setDefaultFontDescription()
{
    LOGFONTA& lf = gFont.description;
    std::memset(&lf, 0, sizeof lf);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = RUSSIAN_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS | DEFAULT_PITCH;
}

namespace {

// The stored description is the settings file's LOGFONTA, its face in
// Windows-1251; Windows meets it as LOGFONTW.
LOGFONTW wideFont(const LOGFONTA& narrow)
{
    LOGFONTW wide = {};
    std::memcpy(&wide, &narrow, offsetof(LOGFONTA, lfFaceName));
    const size_t length = strnlen(narrow.lfFaceName, LF_FACESIZE - 1);
    widenCp1251(reinterpret_cast<const uint8_t*>(narrow.lfFaceName), uint32_t(length), wide.lfFaceName);
    return wide;
}

// A face Windows-1251 cannot spell keeps the letters it can, '?' for the
// rest, as the narrow calls stored it.
void narrowFace(const wchar_t* face, char (&out)[LF_FACESIZE])
{
    std::memset(out, 0, LF_FACESIZE);
    WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, face, -1, out, LF_FACESIZE - 1, nullptr, nullptr);
}

LOGFONTA narrowFont(const LOGFONTW& wide)
{
    LOGFONTA narrow = {};
    std::memcpy(&narrow, &wide, offsetof(LOGFONTW, lfFaceName));
    narrowFace(wide.lfFaceName, narrow.lfFaceName);
    return narrow;
}

} // namespace

void measureFont()
{
    // The widths of the characters the book's bytes stand for: the lower
    // half in one call, the upper one character at a time.
    INT widths[256] = {};
    GetCharWidth32W(gFont.viewDc, 0, 127, widths);
    for (int b = 128; b < 256; ++b)
        GetCharWidth32W(gFont.viewDc, kCp1251ToUtf16[b], kCp1251ToUtf16[b], &widths[b]);
    for (int b = 0; b < 256; ++b)
        gCharWidths.width[b] = widths[b] > 0 ? uint32_t(widths[b]) : 0;
    SIZE extent = {};
    GetTextExtentPoint32W(gFont.viewDc, L"0", 1, &extent);
    // Every height divides by the line height: never let it be 0.
    gViewport.lineHeight = extent.cy > 0 ? uint32_t(extent.cy) : 1;
}

namespace {

UINT fontDpi()
{
    return gApp.dpi ? gApp.dpi : kDesignDpi;
}

// The character height the font mapper gives a description of height 0,
// which is the font's own height at 96 DPI.
int ownCharHeight(LOGFONTW lf)
{
    lf.lfHeight = 0;
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    const bool measured = GetTextMetricsW(dc, &metrics) != 0;
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    const int height = measured ? int(metrics.tmHeight - metrics.tmInternalLeading) : 0;
    return height > 0 ? height : 16;
}

// The book is read as Windows-1251 whatever script the font dialog or the
// settings file named; the description keeps the byte it was given. It is
// the font at 96 DPI, drawn at the window's.
HFONT createViewFont()
{
    LOGFONTW lf = wideFont(gFont.description);
    lf.lfCharSet = RUSSIAN_CHARSET;
    const UINT dpi = fontDpi();
    if (dpi != kDesignDpi) {
        if (lf.lfHeight == 0)
            lf.lfHeight = -ownCharHeight(lf);
        lf.lfHeight = MulDiv(lf.lfHeight, int(dpi), int(kDesignDpi));
    }
    return CreateFontIndirectW(&lf);
}

} // namespace

void setUpFont()
{
    gFont.font = createViewFont();
    gFont.viewDc = GetDC(gApp.view);
    gFont.previousFont = static_cast<HFONT>(SelectObject(gFont.viewDc, gFont.font));
    SetTextColor(gFont.viewDc, gFont.textColor);
    measureFont();
}

void recreateFont()
{
    SelectObject(gFont.viewDc, gFont.previousFont);
    DeleteObject(gFont.font);
    gFont.font = createViewFont();
    gFont.previousFont = static_cast<HFONT>(SelectObject(gFont.viewDc, gFont.font));
    measureFont();
}

namespace {

// The description as the font mapper has met it on the page: a description
// without a face (a fresh settings file) gets the face and size drawn (at
// 96 DPI), so the dialog does not open on its first face instead.
LOGFONTA viewFontAsDrawn()
{
    LOGFONTA lf = gFont.description;
    wchar_t face[LF_FACESIZE] = {};
    TEXTMETRICW metrics = {};
    if (!gFont.viewDc || GetTextFaceW(gFont.viewDc, LF_FACESIZE, face) <= 0 ||
        !GetTextMetricsW(gFont.viewDc, &metrics))
        return lf;
    narrowFace(face, lf.lfFaceName);
    if (lf.lfHeight == 0)
        lf.lfHeight = -MulDiv(metrics.tmHeight - metrics.tmInternalLeading, int(kDesignDpi), int(fontDpi()));
    return lf;
}

} // namespace

void chooseFont()
{
    // The dialog edits its own copy: a cancel leaves the description.
    // The dialog works in the window's pixels; the description stays at 96 DPI.
    LOGFONTW edited = wideFont(viewFontAsDrawn());
    edited.lfHeight = MulDiv(edited.lfHeight, int(fontDpi()), int(kDesignDpi));
    CHOOSEFONTW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = gApp.mainWindow;
    choice.lpLogFont = &edited;
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_NOVERTFONTS;
    choice.rgbColors = gFont.textColor;
    choice.hInstance = gApp.instance;
    choice.lpszStyle = gFont.styleName;
    choice.nFontType = SCREEN_FONTTYPE;
    if (!ChooseFontW(&choice))
        return;
    edited.lfHeight = MulDiv(edited.lfHeight, int(kDesignDpi), int(fontDpi()));
    gFont.description = narrowFont(edited);
    // The match's place on the page goes with the old font's lines.
    dropFoundText();
    {
        MainThreadPaintHold hold;
        if (choice.rgbColors != gFont.textColor)
            shownPairEdited();
        gFont.textColor = choice.rgbColors;
        SetTextColor(gFont.viewDc, gFont.textColor);
        recreateFont();
        relayout();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
}

namespace {

// The sizes of the font dialog's list, in points.
constexpr int kListedPoints[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The character height of a listed size at 96 DPI, as the dialog gives it.
int listedHeight(int points)
{
    return MulDiv(points, 96, 72);
}

} // namespace

int nextListedHeight(int height, bool bigger)
{
    int found = 0;
    for (const int points : kListedPoints) {
        const int listed = listedHeight(points);
        if (bigger && listed > height)
            return listed;
        if (!bigger && listed < height)
            found = listed;
    }
    return found;
}

void stepFontSize(bool bigger)
{
    // A height of 0 or a cell height (positive) is read from the font drawn.
    const LOGFONTA drawn = viewFontAsDrawn();
    const int height = gFont.description.lfHeight < 0 ? -gFont.description.lfHeight : -drawn.lfHeight;
    const int next = nextListedHeight(height, bigger);
    if (next == 0)
        return;
    LOGFONTA stepped = gFont.description;
    // A fresh description gets the face drawn, as the dialog would give it;
    // a named face stays as written, whatever the mapper put in its place.
    if (stepped.lfFaceName[0] == 0)
        std::memcpy(stepped.lfFaceName, drawn.lfFaceName, sizeof stepped.lfFaceName);
    stepped.lfHeight = -next;
    gFont.description = stepped;
    dropFoundText();
    {
        MainThreadPaintHold hold;
        recreateFont();
        relayout();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
}

void chooseBackground()
{
    for (COLORREF& c : gFont.customColors)
        c = RGB(255, 255, 255);
    CHOOSECOLORW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = gApp.mainWindow;
    choice.rgbResult = 0;
    choice.lpCustColors = gFont.customColors;
    if (!ChooseColorW(&choice))
        return;
    setBackgroundColour(choice.rgbResult);
}

void setBackgroundColour(COLORREF colour)
{
    if (colour != gFont.backgroundColor)
        shownPairEdited();
    gFont.backgroundColor = colour;
    InvalidateRect(gApp.view, nullptr, FALSE);
}
