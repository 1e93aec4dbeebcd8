// The window side of navigation: the scroll bar, the percent readout, the
// keys, wheel and scroll-bar notifications, and the layout of the children.
#include <windows.h>

#include <cstdio>

#include "autoscroll/autoscroll.h"
#include "autoscroll/autoscroll_state.h"
#include "autoscroll/speed.h"
#include "res/resource.h"
#include "shell/app.h"
#include "view/document.h"
#include "view/fault_points.h"
#include "view/find.h"
#include "view/paint_guard.h"
#include "view/view_window.h"
#include "view/viewport.h"

void readViewSize()
{
    // The rectangle starts zeroed, so a failed call stores 0 by 0, and the checks keep a negative
    // size from becoming a huge unsigned one.
    RECT client = {};
    GetClientRect(gApp.view, &client);
    gViewport.viewWidth = uint32_t(client.right > 0 ? client.right : 0);
    gViewport.viewHeight = uint32_t(client.bottom > 0 ? client.bottom : 0);
}

void showPercent()
{
    char text[16];
    std::snprintf(text, sizeof text, "%u%%", unsigned(percentShown()));
    SetDlgItemTextA(gApp.panel, IDC_TB_PERCENT, text);
}

void syncScrollBar()
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // With a page size set, Windows stops the thumb at nMax - nPage + 1: 100 lines with 20 visible
    // let it reach 81.
    info.nMax = int(gViewport.lineCount);
    info.nPage = gViewport.visibleLines;
    info.nPos = int(gViewport.topLine);
    SetScrollInfo(gApp.scrollBar, SB_CTL, &info, TRUE);
    showPercent();
}

namespace {

// Puts the page back on a whole line, then offers the move to the wave. When the wave takes it the
// result is false, so the caller skips refreshView.
bool lineDownCommand()
{
    gViewport.firstLineY = kTopMargin;
    return !waveLineDown() && lineDown();
}

bool lineUpCommand()
{
    // On the first line the wave is not asked at all; lineUp alone decides whether anything moved.
    if (gViewport.topLine != 0 && waveLineUp())
        return false;
    return lineUp();
}

} // namespace

void refreshView()
{
    keepWaveInStep();
    InvalidateRect(gApp.view, nullptr, FALSE);
    syncScrollBar();
}

void seekTopLine()
{
    readViewSize();
    seekTopLineFor(gViewport.viewHeight);
}

void takeLayout(LineTable table, uint32_t width)
{
    // The new table and its count are in place before the old one is released. The top line may
    // lie past the new count until placeReadingPosition runs, so both calls belong under one hold
    // of the guard.
    LineTable old = gLineTable;
    gLineTable = table;
    gViewport.lineCount = lineCount(gLineTable);
    gViewport.tableWidth = width;
    gViewport.documentShown = true;
    releaseLineTable(old);
}

void placeReadingPosition()
{
    seekTopLine();
    keepWaveInStep();
    syncScrollBar();
}

void showLayout(LineTable table, uint32_t width)
{
    takeLayout(table, width);
    placeReadingPosition();
}

bool relayout()
{
    readViewSize();
    const uint32_t width = layoutWidth();
    const LineTable table = faultAt(FaultPoint::ViewLayout)
                                ? LineTable{nullptr, 0}
                                : layoutLines(gDocument.bytes, gDocument.length, gCharWidths, width);
    // tableWidth keeps its old value here, so laidOutForView in resize.cpp still finds a mismatch
    // and a later resize tries again.
    if (!table.cells) {
        placeReadingPosition();
        return false;
    }
    showLayout(table, width);
    return true;
}

// The smooth step reads, moves and writes back the top line on the timer
// thread: a command moves it only under the guard, as the steps do.
void goToPercent(uint32_t percent)
{
    dropFoundText();
    // Held to the end of the function, so the move and the scroll bar update count as one change
    // to a step.
    MainThreadPaintHold hold;
    moveToPercent(percent);
    refreshView();
}

void onBack()
{
    dropFoundText();
    MainThreadPaintHold hold;
    if (takeBackStack())
        refreshView();
}

void onNavigationKey(WPARAM key)
{
    // These keys act through buttons or commands and return before the guard is taken; only keys
    // that move the page go on to the second switch.
    switch (key) {
    case VK_LEFT:
        SendDlgItemMessageA(gApp.panel, IDC_TB_SLOWER, BM_CLICK, 0, 0);
        // A clicked button can keep the focus, which would take the next keys away from the main
        // window.
        SetFocus(gApp.mainWindow);
        return;
    case VK_RIGHT:
        SendDlgItemMessageA(gApp.panel, IDC_TB_FASTER, BM_CLICK, 0, 0);
        SetFocus(gApp.mainWindow);
        return;
    case VK_INSERT:
    case VK_NUMPAD0:
        SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_AUTOSCROLL, 0);
        return;
    case VK_SPACE:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_DOWN:
    case VK_UP:
    case VK_HOME:
    case VK_END:
        dropFoundText();
        break;
    default:
        return;
    }
    MainThreadPaintHold hold;
    bool moved = false;
    switch (key) {
    case VK_SPACE:
    case VK_NEXT:
        moved = pageDown();
        break;
    case VK_PRIOR:
        moved = pageUp();
        break;
    case VK_DOWN:
        moved = lineDownCommand();
        break;
    case VK_UP:
        moved = lineUpCommand();
        break;
    case VK_HOME:
        moved = goHome();
        break;
    case VK_END:
        moved = goEnd();
        break;
    default:
        return;
    }
    if (moved)
        refreshView();
}

void onWheel(WPARAM wParam)
{
    // One line per message, whatever the delta: the arrow keys' own path.
    const short delta = short(HIWORD(wParam));
    // Sent, not posted, so the line has moved before this returns. A delta of 120 goes up, -120
    // down, and 0 counts as down.
    SendMessageA(gApp.mainWindow, WM_KEYDOWN, delta > 0 ? VK_UP : VK_DOWN, 0);
}

void onVerticalScroll(WPARAM wParam)
{
    if (!gViewport.documentShown)
        return;
    const WORD code = LOWORD(wParam);
    // Other codes, such as SB_ENDSCROLL, move nothing and leave the found text marked.
    if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_PAGEUP || code == SB_PAGEDOWN || code == SB_THUMBTRACK)
        dropFoundText();
    MainThreadPaintHold hold;
    bool moved = false;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        moved = lineUpCommand();
        break;
    case SB_LINEDOWN:
        moved = lineDownCommand();
        break;
    case SB_PAGEUP:
        moved = pageUp();
        break;
    case SB_PAGEDOWN:
        moved = pageDown();
        break;
    case SB_THUMBTRACK: {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(gApp.scrollBar, SB_CTL, &info);
        moved = thumbTo(uint32_t(info.nTrackPos > 0 ? info.nTrackPos : 0));
        break;
    }
    default:
        break;
    }
    if (moved)
        refreshView();
}
