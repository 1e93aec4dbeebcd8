/*
 * Runs a modal list of the book's headings and jumps to the one picked. onContents starts a scan
 * still owed and opens the dialog, whose procedure registers itself as gChapters.listener.
 * fillList then shows either a notice or the headings, and runs again when UM_CHAPTERSREADY tells
 * that the scan has ended. A row's number is used as the index into gChapters.headings, so the
 * rows must keep that order.
 */
#include "view/contents_dialog.h"

#include <windows.h>

#include <string>

#include "base/app.h"
#include "base/list_choice.h"
#include "base/wide_text.h"
#include "res/resource.h"
#include "view/chapter_scan.h"
#include "view/document.h"
#include "view/navigation.h"
#include "view/reading_time.h"
#include "view/viewport.h"

namespace {

// Dialog units from the list's left edge to the percent column.
constexpr int kPercentColumn = 190;
constexpr int kIndentPerLevel = 4; // spaces

// Leaves a single row in a disabled list; fillList enables the list again once it has headings to
// show.
void showNotice(HWND list, const wchar_t* text)
{
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_ADDSTRING, 0, LPARAM(text));
    EnableWindow(list, FALSE);
}

void showTimeLeft(HWND dialog)
{
    const TimeLeft left = timeLeftNow();
    SetWindowTextW(dialog, contentsTitleText(left.chapter, left.book).c_str());
}

void fillList(HWND dialog)
{
    showTimeLeft(dialog);
    HWND list = GetDlgItem(dialog, IDC_CONTENTS_LIST);
    if (!gChapters.found) {
        showNotice(list, L"Идёт поиск глав...");
        return;
    }
    if (gChapters.headings.empty()) {
        showNotice(list, L"В этой книге не найдено глав");
        return;
    }
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // An empty text counts as one byte long, so the percent below never divides by zero.
    const uint32_t length = gDocument.length ? gDocument.length : 1;
    for (const Heading& h : gChapters.headings) {
        // Level 1 gets no indent, level 3 gets 8 spaces.
        std::string item(size_t(h.level - 1) * kIndentPerLevel, ' ');
        item += headingTitle(gDocument.bytes, h);
        // Multiplied in 64 bits, as an offset past 42 949 672 times 100 overflows 32. Offset 300
        // of 1200 gives 25%.
        item += '\t' + std::to_string(uint64_t(h.offset) * 100 / length) + '%';
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(widenCp1251(item.data(), item.size()).c_str()));
    }
    EnableWindow(list, TRUE);
    // Before the first heading the reader is in its front matter: the
    // first one is nearest.
    const int holding = headingHolding(topOffset());
    SendMessageW(list, LB_SETCURSEL, WPARAM(holding < 0 ? 0 : holding), 0);
    SetFocus(list);
}

void choose(HWND dialog)
{
    // A notice is a row too: its number 0 would pass for the first heading.
    if (!gChapters.found || gChapters.headings.empty())
        return;
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_CONTENTS_LIST, LB_GETCURSEL, 0, 0);
    if (chosen != LB_ERR)
        EndDialog(dialog, chosen);
}

INT_PTR CALLBACK ContentsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        int column = kPercentColumn;
        SendDlgItemMessageW(dialog, IDC_CONTENTS_LIST, LB_SETTABSTOPS, 1, LPARAM(&column));
        gChapters.listener = dialog;
        fillList(dialog);
        return FALSE;
    }
    case UM_CHAPTERSREADY:
        fillList(dialog);
        return TRUE;
    case WM_COMMAND:
        return answerListChoice(dialog, wParam, IDC_CONTENTS_LIST, choose);
    case WM_DESTROY:
        gChapters.listener = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void onContents()
{
    // A book not painted yet (a minimised window) has its scan started here.
    startPendingChapterScan();
    const INT_PTR chosen =
        DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_CONTENTS), gApp.view, ContentsDlgProc, 0);
    gChapters.listener = nullptr;
    // A dialog that could not be opened returns -1, which the first test turns away.
    if (chosen >= 0 && size_t(chosen) < gChapters.headings.size())
        jumpTo(gChapters.headings[size_t(chosen)].offset, 0, BackPush::Always);
}
