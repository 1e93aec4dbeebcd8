#include "view/find_dialog.h"

#include <windows.h>

#include <cstring>

#include "base/app.h"
#include "res/resource.h"
#include "view/find.h"

namespace {

bool takeAnswer(HWND dialog)
{
    char text[kMaxQueryBytes + 1] = {};
    const UINT length = GetDlgItemTextA(dialog, IDC_FIND_TEXT, text, sizeof text);
    const bool matchCase = IsDlgButtonChecked(dialog, IDC_FIND_MATCH_CASE) == BST_CHECKED;
    SearchQuery query;
    if (!compileQuery(reinterpret_cast<const uint8_t*>(text), length, matchCase, query))
        return false;
    std::memcpy(gFind.text, text, sizeof text);
    gFind.matchCase = matchCase;
    gFind.haveText = true;
    return true;
}

INT_PTR CALLBACK FindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND box = GetDlgItem(dialog, IDC_FIND_TEXT);
        SendMessageA(box, EM_LIMITTEXT, kMaxQueryBytes, 0);
        SetWindowTextA(box, gFind.text);
        CheckDlgButton(dialog, IDC_FIND_MATCH_CASE, gFind.matchCase ? BST_CHECKED : BST_UNCHECKED);
        // Selected whole, so that typing replaces the last text.
        SendMessageA(box, EM_SETSEL, 0, -1);
        SetFocus(box);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            // A blank text keeps the dialog open, as Go to keeps a wrong number.
            if (takeAnswer(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

bool runFindDialog()
{
    return DialogBoxParamA(gApp.instance, MAKEINTRESOURCEA(IDD_FIND), gApp.view, FindDlgProc, 0) == 1;
}
