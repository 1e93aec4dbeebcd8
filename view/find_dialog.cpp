#include "view/find_dialog.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/app.h"
#include "base/wide_text.h"
#include "res/resource.h"
#include "view/find.h"

namespace {

bool takeAnswer(HWND dialog)
{
    wchar_t typed[kMaxQueryBytes + 1] = {};
    const UINT units = GetDlgItemTextW(dialog, IDC_FIND_TEXT, typed, kMaxQueryBytes + 1);
    if (units == 0)
        return false;
    const bool matchCase = IsDlgButtonChecked(dialog, IDC_FIND_MATCH_CASE) == BST_CHECKED;
    // A letter the book's code page lacks is searched for nowhere: the search
    // says at once that it is not found.
    std::string bytes;
    const bool inCodePage = narrowToCp1251(std::wstring(typed, units), bytes) && bytes.size() <= kMaxQueryBytes;
    if (inCodePage) {
        SearchQuery query;
        if (!compileQuery(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), matchCase, query))
            return false;
    }
    std::memset(gFind.text, 0, sizeof gFind.text);
    if (inCodePage)
        std::memcpy(gFind.text, bytes.data(), bytes.size());
    std::memcpy(gFind.typed, typed, sizeof typed);
    gFind.matchCase = matchCase;
    gFind.haveText = true;
    return true;
}

INT_PTR CALLBACK FindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND box = GetDlgItem(dialog, IDC_FIND_TEXT);
        SendMessageW(box, EM_LIMITTEXT, kMaxQueryBytes, 0);
        SetWindowTextW(box, gFind.text[0] ? widenCp1251(gFind.text).c_str() : gFind.typed);
        CheckDlgButton(dialog, IDC_FIND_MATCH_CASE, gFind.matchCase ? BST_CHECKED : BST_UNCHECKED);
        // Selected whole, so that typing replaces the last text.
        SendMessageW(box, EM_SETSEL, 0, -1);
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
    return DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_FIND), gApp.view, FindDlgProc, 0) == 1;
}
