#include "view/goto_dialog.h"

#include "base/app.h"
#include "res/resource.h"
#include "view/navigation.h"

namespace {

INT_PTR CALLBACK GoToDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The box is also the first tab stop, where the system puts the focus.
        SetFocus(GetDlgItem(dialog, IDC_GOTO_PERCENT));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            // Room for four characters: only they are ever looked at.
            const int value = parseGoToText(dialogDigits(dialog, IDC_GOTO_PERCENT).text);
            if (value >= 0)
                EndDialog(dialog, value);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

DialogDigits dialogDigits(HWND dialog, int control)
{
    // Room for four characters: only they are ever looked at. A character
    // beyond ASCII is no digit, and stays one that is none.
    wchar_t typed[5] = {};
    GetDlgItemTextW(dialog, control, typed, 5);
    DialogDigits digits = {};
    for (int k = 0; k < 4 && typed[k]; ++k)
        digits.text[k] = typed[k] < 0x80 ? char(typed[k]) : '?';
    return digits;
}

// Builds the number digit by digit: "42" gives 4, then 42. Nothing limits it to 100, so "9999"
// passes; an empty text gives -1 rather than 0.
int parseGoToText(const char* text)
{
    int value = 0;
    int count = 0;
    for (; count < 4 && text[count]; ++count) {
        const char c = text[count];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return count == 0 ? -1 : value;
}

INT_PTR runGoToDialog()
{
    return DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_GOTO), gApp.view, GoToDlgProc, 0);
}

void onGoTo()
{
    const INT_PTR result = runGoToDialog();
    if (result >= 0)
        goToPercent(uint32_t(result));
}
