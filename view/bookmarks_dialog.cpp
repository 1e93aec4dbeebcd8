/*
 * Shows the book's bookmarks in a modal dialog, lets the user delete them and jumps to the chosen
 * one. List rows and gBookmarks share their indices, so the list is filled anew after a deletion.
 * The dialog returns an index, and the jump comes only once it has closed.
 */
#include "view/bookmarks_dialog.h"

#include <windows.h>

#include <string>

#include "base/app.h"
#include "base/list_choice.h"
#include "res/resource.h"
#include "view/bookmarks.h"
#include "view/navigation.h"
#include "view/viewport.h"

namespace {

// Dialog units from the list's left edge to the text after the percent.
constexpr int kTextColumn = 22;

// The last bookmark on or above the top line; before the first, the first.
int nearestBeforeReadingLine()
{
    const uint32_t top = gViewport.topLine;
    int nearest = 0;
    for (size_t i = 0; i < gBookmarks.size(); ++i) {
        if (lineHolding(gBookmarks[i]) <= top)
            nearest = int(i);
    }
    return nearest;
}

void fillList(HWND dialog, int selected)
{
    HWND list = GetDlgItem(dialog, IDC_BOOKMARKS_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const bool any = !gBookmarks.empty();
    if (!any)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(L"В книге нет закладок"));
    for (uint32_t offset : gBookmarks)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(bookmarkItem(offset).c_str()));
    EnableWindow(list, any);
    EnableWindow(GetDlgItem(dialog, IDC_BOOKMARKS_DELETE), any);
    EnableWindow(GetDlgItem(dialog, IDOK), any);
    if (!any) {
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        return;
    }
    // Deleting the last of five asks for row 4, which is gone, so row 3 is selected.
    if (selected >= int(gBookmarks.size()))
        selected = int(gBookmarks.size()) - 1;
    SendMessageW(list, LB_SETCURSEL, WPARAM(selected), 0);
    SetFocus(list);
}

int selectedBookmark(HWND dialog)
{
    // An empty book still has the notice in row 0, which must not count as a bookmark.
    if (gBookmarks.empty())
        return -1;
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_BOOKMARKS_LIST, LB_GETCURSEL, 0, 0);
    return chosen == LB_ERR || size_t(chosen) >= gBookmarks.size() ? -1 : int(chosen);
}

void choose(HWND dialog)
{
    const int chosen = selectedBookmark(dialog);
    if (chosen >= 0)
        EndDialog(dialog, chosen);
}

void removeSelected(HWND dialog)
{
    const int chosen = selectedBookmark(dialog);
    if (chosen < 0)
        return;
    gBookmarks.erase(gBookmarks.begin() + chosen);
    // The next one takes its row, so Delete held down goes on down the list.
    fillList(dialog, chosen);
}

INT_PTR CALLBACK BookmarksDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        int column = kTextColumn;
        SendDlgItemMessageW(dialog, IDC_BOOKMARKS_LIST, LB_SETTABSTOPS, 1, LPARAM(&column));
        fillList(dialog, nearestBeforeReadingLine());
        // fillList has already set the focus; TRUE would let the dialog manager move it to its
        // default control.
        return FALSE;
    }
    case WM_VKEYTOITEM:
        // The list hands its keys over (LBS_WANTKEYBOARDINPUT): Delete is ours.
        if (LOWORD(wParam) == VK_DELETE) {
            removeSelected(dialog);
            // -2 tells the list box that the key is dealt with; -1 leaves it to the default
            // action.
            return -2;
        }
        return -1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_BOOKMARKS_DELETE) {
            removeSelected(dialog);
            return TRUE;
        }
        return answerListChoice(dialog, wParam, IDC_BOOKMARKS_LIST, choose);
    default:
        return FALSE;
    }
}

} // namespace

void onBookmarks()
{
    const INT_PTR chosen =
        DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_BOOKMARKS), gApp.view, BookmarksDlgProc, 0);
    // A dialog that could not be shown gives -1, which the range test keeps from being used as an
    // index.
    if (chosen >= 0 && size_t(chosen) < gBookmarks.size())
        jumpTo(gBookmarks[size_t(chosen)], 0, BackPush::Always);
}
