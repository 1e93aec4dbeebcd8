/*
 * Handles the commands common to list dialogs and tells the dialog procedure whether the command
 * was used up.
 */
#include "base/list_choice.h"

bool answerListChoice(HWND dialog, WPARAM wParam, int listId, void (*choose)(HWND dialog))
{
    const int id = LOWORD(wParam);
    if (id == IDCANCEL) {
        EndDialog(dialog, -1);
        return true;
    }
    if (id == IDOK) {
        choose(dialog);
        return true;
    }
    if (id == listId) {
        // The list's other notifications, such as a changed selection, count as handled but do
        // nothing.
        if (HIWORD(wParam) == LBN_DBLCLK)
            choose(dialog);
        return true;
    }
    return false;
}
