/*
 * Stores the window's DPI and, when it changes, rebuilds what depends on it: font, toolbar, window
 * rectangle, child windows and text layout. The new DPI is stored first, and painting is held
 * until the layout is done.
 */
#include "shell/display_scaling.h"

#include "base/app.h"
#include "base/dpi.h"
#include "shell/full_screen.h"
#include "shell/toolbar.h"
#include "view/find.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/resize.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

void takeCreationDpi(HWND window)
{
    gApp.dpi = windowDpi(window);
    applyViewDpi();
}

void onDpiChanged(WPARAM wParam, const RECT& suggested)
{
    // GetDpiForWindow may still give the old DPI while this runs.
    const UINT dpi = HIWORD(wParam);
    if (dpi == 0)
        return;
    // At an unchanged DPI only the move is left to do; the font and the layout stay.
    if (dpi == gApp.dpi) {
        SetWindowPos(gApp.mainWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    dropFoundText();
    {
        MainThreadPaintHold hold;
        gApp.dpi = dpi;
        applyViewDpi();
        recreateFont();
        layOutToolbar(gApp.panel);
        // The new font and the new width make one layout, after the move.
        gResize.layoutHeld = true;
        if (gFullScreen.on)
            fitFullScreenToMonitor();
        else
            SetWindowPos(gApp.mainWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        gResize.layoutHeld = false;
        placeChildrenAgain();
        // The first line's old offset was in pixels of the old font, so it goes back to the top
        // margin before the new layout.
        if (gViewport.documentShown) {
            gViewport.firstLineY = topMargin();
            relayout();
        }
    }
    InvalidateRect(gApp.mainWindow, nullptr, TRUE);
    InvalidateRect(gApp.view, nullptr, FALSE);
}
