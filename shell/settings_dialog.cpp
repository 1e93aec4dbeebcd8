// The settings dialog: the auto-scroll mode and the options.
#include <windows.h>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/speed_controls.h"
#include "autoscroll/speed_levels.h"
#include "base/app.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/full_screen.h"
#include "shell/settings.h"
#include "view/goto_dialog.h"

namespace {

void check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void loadControls(HWND dialog)
{
    const ScrollMode mode = gAutoScroll.scrollMode;
    const int radio = mode == ScrollMode::Smooth       ? IDC_SET_SMOOTH
                      : mode == ScrollMode::HalfScreen ? IDC_SET_HALFSCREEN
                                                       : IDC_SET_WAVE;
    check(dialog, radio, true);
    check(dialog, IDC_SET_AUTO_OPEN, gOptions.autoOpenLast);
    check(dialog, IDC_SET_SMOOTH_NEWLINE, gOptions.smoothNewLine);
    check(dialog, IDC_SET_INSTANT_SHIFT, gAutoScroll.instantHalfShift);
    const uint8_t column = gOptions.fullScreenColumn;
    SetDlgItemInt(dialog, IDC_SET_COLUMN, column == kWholeWidth ? 0 : column, FALSE);
}

// The column box: 0 (the whole width) or 30 to 200 letters, digits only;
// -1 for anything else.
int readColumn(HWND dialog)
{
    const int value = parseGoToText(dialogDigits(dialog, IDC_SET_COLUMN).text);
    if (value == 0)
        return kWholeWidth;
    return value >= kColumnLeast && value <= kColumnMost ? value : -1;
}

void storeControls(HWND dialog)
{
    gOptions.autoOpenLast = checked(dialog, IDC_SET_AUTO_OPEN);
    gOptions.smoothNewLine = checked(dialog, IDC_SET_SMOOTH_NEWLINE);
    gAutoScroll.instantHalfShift = checked(dialog, IDC_SET_INSTANT_SHIFT);
    if (checked(dialog, IDC_SET_SMOOTH))
        gAutoScroll.scrollMode = ScrollMode::Smooth;
    else if (checked(dialog, IDC_SET_HALFSCREEN))
        gAutoScroll.scrollMode = ScrollMode::HalfScreen;
    else
        gAutoScroll.scrollMode = ScrollMode::Wave;
}

INT_PTR CALLBACK SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        loadControls(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // Wrong input keeps the dialog open, as the go-to dialog does.
            const int column = readColumn(dialog);
            if (column < 0) {
                SetFocus(GetDlgItem(dialog, IDC_SET_COLUMN));
                SendDlgItemMessageW(dialog, IDC_SET_COLUMN, EM_SETSEL, 0, -1);
                return TRUE;
            }
            gOptions.fullScreenColumn = uint8_t(column);
            storeControls(dialog);
            InvalidateRect(gApp.view, nullptr, FALSE);
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void runSettingsDialog()
{
    // The level follows the slider; kept as the current mode's before the
    // mode may change.
    const ScrollMode mode = gAutoScroll.scrollMode;
    rememberedLevel(mode) = uint8_t(clampLevel(mode, gAutoScroll.speedLevel));
    DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_SETTINGS), gApp.view, SettingsDlgProc, 0);
    // Also after Cancel the slider takes the range and level of the mode in
    // force; only a new mode starts a running scroll's period again.
    if (gAutoScroll.scrollMode != mode)
        applyModeChange();
    else
        applyModeToSlider();
    fullScreenColumnChanged();
}
