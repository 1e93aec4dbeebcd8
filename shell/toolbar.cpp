#include "shell/toolbar.h"

#include <commctrl.h>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/speed_controls.h"
#include "base/app.h"
#include "base/dpi.h"
#include "res/resource.h"
#include "view/reading_time.h"
#include "shell/button_picture.h"

namespace {

// At 96 DPI, scaled to the window's. x of buttons 101 to 106, in id order.
const uint16_t ToolbarButtonX[6] = {5, 35, 62, 95, 245, 360};

constexpr int kButtonSize = 24;
constexpr int kAutoWidth = 50;
constexpr int kReadoutWidth = 50;
constexpr int kReadoutHeight = 24;
// The settings button ends at 360 + 24 = 384, so 400 keeps the readout 16 pixels clear of it.
constexpr int kPercentMinX = 400;

// Each edge scaled, so that controls side by side at 96 DPI stay so.
void place(HWND panel, int id, int x, int y, int width, int height)
{
    const int left = scaled(x);
    const int top = scaled(y);
    MoveWindow(GetDlgItem(panel, id), left, top, scaled(x + width) - left, scaled(y + height) - top, TRUE);
}

void layOutControls(HWND panel)
{
    for (int id = IDC_TB_OPEN; id <= IDC_TB_SETTINGS; ++id)
        place(panel, id, ToolbarButtonX[id - IDC_TB_OPEN], 1, kButtonSize, kButtonSize);
    place(panel, IDC_TB_RATE, 275, 5, 30, 24);
    place(panel, IDC_TB_AUTOSCROLL, 305, 1, kAutoWidth, kButtonSize);
    place(panel, IDC_TB_SPEED, 120, 0, 125, 20);
    SendDlgItemMessageW(panel, IDC_TB_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, 20));
    SendDlgItemMessageW(panel, IDC_TB_SPEED, TBM_SETPOS, TRUE, LPARAM(gAutoScroll.speedLevel.load()));
}

// Pictures are loaded for every drawing and never cached, so they always
// follow the user's current 3-D colours.
void drawPanelButton(const DRAWITEMSTRUCT& item)
{
    if (item.CtlType != ODT_BUTTON)
        return;
    int picture;
    int width = kButtonSize;
    if (item.CtlID == IDC_TB_AUTOSCROLL) {
        // The AUTO button shows the state, not the mouse: latched while running.
        picture = gAutoScroll.autoScrollRunning ? IDB_AUTO_RUNNING : IDB_AUTO_STOPPED;
        width = kAutoWidth;
    } else if (item.CtlID >= IDC_TB_OPEN && item.CtlID <= IDC_TB_SETTINGS) {
        picture = 2 * int(item.CtlID) + 498 + ((item.itemState & ODS_SELECTED) ? 1 : 0);
    } else {
        return;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(gApp.instance, MAKEINTRESOURCEW(picture), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    if (!bitmap)
        return;
    if (gApp.dpi != 0 && gApp.dpi != kDesignDpi) {
        // Sized for the window: a copy at the button's size replaces it.
        HBITMAP sized = scaledPicture(bitmap, scaled(width), scaled(kButtonSize));
        DeleteObject(bitmap);
        if (!sized)
            return;
        bitmap = sized;
        width = scaled(width);
    }
    HDC memory = CreateCompatibleDC(item.hDC);
    if (memory) {
        SetMapMode(memory, GetMapMode(item.hDC));
        POINT size = {width, scaled(kButtonSize)};
        POINT origin = {0, 0};
        DPtoLP(item.hDC, &size, 1);
        DPtoLP(memory, &origin, 1);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(item.hDC, 0, 0, size.x, size.y, memory, origin.x, origin.y, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    DeleteObject(bitmap);
}

void onCommand(WPARAM wParam)
{
    // An owner-drawn button sends BN_DOUBLECLICKED for the second press of a
    // double click; only the speed steps count it as a click.
    const WORD id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_DOUBLECLICKED && id != IDC_TB_SLOWER && id != IDC_TB_FASTER)
        return;
    switch (id) {
    case IDC_TB_OPEN:
        PostMessageW(gApp.mainWindow, WM_COMMAND, IDM_OPEN, 0);
        break;
    case IDC_TB_FONT:
        PostMessageW(gApp.mainWindow, WM_COMMAND, IDM_FONT, 0);
        break;
    case IDC_TB_COLOR:
        PostMessageW(gApp.mainWindow, WM_COMMAND, IDM_BACKGROUND, 0);
        break;
    case IDC_TB_SETTINGS:
        PostMessageW(gApp.mainWindow, WM_COMMAND, IDM_SETTINGS, 0);
        break;
    case IDC_TB_SLOWER:
        scrollSlower();
        break;
    case IDC_TB_FASTER:
        scrollFaster();
        break;
    case IDC_TB_AUTOSCROLL:
        startStopAutoScroll();
        break;
    default:
        break;
    }
}

INT_PTR onSlider(HWND panel, LPARAM lParam)
{
    HWND slider = GetDlgItem(panel, IDC_TB_SPEED);
    if (reinterpret_cast<HWND>(lParam) != slider)
        return FALSE;
    const LRESULT position = SendMessageW(slider, TBM_GETPOS, 0, 0);
    if (position == 0)
        return FALSE;
    takeSliderLevel(uint32_t(position));
    return TRUE;
}

} // namespace

void placePercentReadout(HWND panel)
{
    // The panel's own width: its dialog frame makes the client area narrower.
    RECT frame = {};
    GetWindowRect(panel, &frame);
    int x = (frame.right - frame.left) - scaled(kReadoutWidth);
    if (x < scaled(kPercentMinX))
        x = scaled(kPercentMinX);
    MoveWindow(GetDlgItem(panel, IDC_TB_PERCENT), x, scaled(5), scaled(kReadoutWidth), scaled(kReadoutHeight), TRUE);
}

void layOutToolbar(HWND panel)
{
    layOutControls(panel);
    placePercentReadout(panel);
    InvalidateRect(panel, nullptr, TRUE);
}

INT_PTR CALLBACK ToolbarDlgProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        layOutControls(panel);
        createReadingTimeTip(panel);
        return TRUE;
    case WM_COMMAND:
        onCommand(wParam);
        return TRUE;
    case WM_DRAWITEM:
        drawPanelButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_SIZE:
        placePercentReadout(panel);
        return TRUE;
    case WM_HSCROLL:
        return onSlider(panel, lParam);
    default:
        return FALSE;
    }
}
