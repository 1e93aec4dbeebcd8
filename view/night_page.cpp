#include "view/night_page.h"

#include <utility>

#include "base/app.h"
#include "base/test_hooks.h"
#include "persist/settings_file.h"
#include "view/font.h"
#include "view/paint_guard.h"

NightPage gNight = {false, false, kNightText, kNightBackground, 0, 0, FALSE};

namespace {

constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

// dwmapi is looked up at the first call; Windows without it, or without the
// function, keeps the light bar.
SetWindowAttribute findSetWindowAttribute()
{
    static const SetWindowAttribute found = [] {
        HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        return dwm ? reinterpret_cast<SetWindowAttribute>(
                         reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")))
                   : nullptr;
    }();
    return found;
}

bool setDarkAttribute(SetWindowAttribute set, DWORD attribute, BOOL dark)
{
    gNight.triedAttribute = attribute;
    gNight.triedDark = dark;
    // A test makes the call fail as it fails on older builds.
    if (testHook(TestHook::DarkTitleBar))
        return false;
    return SUCCEEDED(set(gApp.mainWindow, attribute, &dark, sizeof dark));
}

} // namespace

COLORREF& dayText()
{
    return gNight.on ? gNight.hiddenText : gFont.textColor;
}

COLORREF& dayBackground()
{
    return gNight.on ? gNight.hiddenBackground : gFont.backgroundColor;
}

COLORREF& nightText()
{
    return gNight.on ? gFont.textColor : gNight.hiddenText;
}

COLORREF& nightBackground()
{
    return gNight.on ? gFont.backgroundColor : gNight.hiddenBackground;
}

void toggleNightPage()
{
    {
        // A smooth step draws with the context's colours: both change together.
        MainThreadPaintHold hold;
        std::swap(gFont.textColor, gNight.hiddenText);
        std::swap(gFont.backgroundColor, gNight.hiddenBackground);
        gNight.on = !gNight.on;
        if (gFont.viewDc) {
            SetTextColor(gFont.viewDc, gFont.textColor);
            SetBkColor(gFont.viewDc, gFont.backgroundColor);
        }
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    showTitleBarForPage();
}

void shownPairEdited()
{
    if (gNight.on)
        gNight.pairStored = true;
}

void showTitleBarForPage()
{
    // A window that was never dark has nothing to switch off.
    if (!gNight.on && gNight.titleBarAttribute == 0)
        return;
    const SetWindowAttribute set = findSetWindowAttribute();
    if (!set || !gApp.mainWindow)
        return;
    const BOOL dark = gNight.on ? TRUE : FALSE;
    for (const DWORD attribute : {kDarkModeAttribute, kDarkModeAttributeBefore20H1}) {
        if (setDarkAttribute(set, attribute, dark)) {
            gNight.titleBarAttribute = attribute;
            return;
        }
    }
    gNight.titleBarAttribute = 0;
}

COLORREF separatorColour()
{
    return gNight.on ? gFont.textColor : RGB(0, 0, 0);
}
