/*
 * Runs a modal list dialog and turns the chosen row into an index of the full entry array. The
 * vectors reach the dialog through a pointer to a local Offer, which lives long enough because
 * DialogBoxParamW returns only when the dialog has ended. Rows are added in the order of
 * `offered`; a list that sorted them would break the way back from row to entry.
 */
#include "shell/entry_choice.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/app.h"
#include "base/list_choice.h"
#include "res/resource.h"
#include "shell/wide_path.h"

namespace {

// Dialog units from the list's left edge to the size column.
constexpr int kSizeColumn = 160;

struct Offer {
    const std::vector<ZipEntry>* entries;
    const std::vector<size_t>* offered;
};

void fillList(HWND dialog, const Offer& offer)
{
    HWND list = GetDlgItem(dialog, IDC_ENTRY_LIST);
    int column = kSizeColumn;
    SendMessageW(list, LB_SETTABSTOPS, 1, LPARAM(&column));
    for (size_t index : *offer.offered) {
        const ZipEntry& entry = (*offer.entries)[index];
        const std::wstring item = wideFromUtf8(entry.name) + L'\t' + entrySizeText(entry.size);
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(item.c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
}

void choose(HWND dialog)
{
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_ENTRY_LIST, LB_GETCURSEL, 0, 0);
    // With no row selected the dialog stays open.
    if (chosen != LB_ERR)
        EndDialog(dialog, chosen);
}

INT_PTR CALLBACK EntryChoiceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        fillList(dialog, *reinterpret_cast<const Offer*>(lParam));
        // FALSE keeps Windows from moving the focus that fillList has just set.
        return FALSE;
    case WM_COMMAND:
        return answerListChoice(dialog, wParam, IDC_ENTRY_LIST, choose);
    default:
        return FALSE;
    }
}

} // namespace

std::wstring entrySizeText(uint64_t size)
{
    std::wstring digits = std::to_wstring(size);
    // Working from the right keeps the positions still to come valid: 1048576 becomes "1048 576"
    // at 7, then "1 048 576" at 4, and stops at 1.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, L' ');
    return digits + L" байт";
}

size_t chooseArchiveEntry(const std::vector<ZipEntry>& entries, const std::vector<size_t>& offered)
{
    const Offer offer = {&entries, &offered};
    const INT_PTR chosen = DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_ENTRY_CHOICE), gApp.mainWindow,
                                           EntryChoiceDlgProc, reinterpret_cast<LPARAM>(&offer));
    // A dialog that failed gives -1, and with nothing offered no row is in range.
    if (chosen < 0 || size_t(chosen) >= offered.size())
        return SIZE_MAX;
    return offered[size_t(chosen)];
}
