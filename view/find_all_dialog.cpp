/*
 * Shows the matches in a modal list that grows while the search thread is still running.
 * runFindAllDialog hands a ListState to the dialog, which starts the search once its list is
 * ready. Each UM_FINDALLBATCH then adds the matches published since the last one, so a row's
 * number is also the index of its match. Closing the dialog stops the thread, and only then is the
 * chosen match copied out for the caller.
 */
#include "view/find_all_dialog.h"

#include <windows.h>

#include <string>

#include "base/app.h"
#include "base/list_choice.h"
#include "engine/find_all.h"
#include "res/resource.h"
#include "view/document.h"
#include "view/find_all.h"

namespace {

// Taken on each side of the match; in Windows-1251 a byte is one character.
constexpr uint32_t kContextBytes = 40;
// Dialog units from the list's left edge to the text after the percent.
constexpr int kTextColumn = 22;
// Kept apart from row numbers, which start at 0, and from -1, the result when the dialog or its
// thread could not start.
constexpr INT_PTR kNothingFound = -2;

// Lives on the stack of runFindAllDialog, which outlasts the modal dialog that points to it.
struct ListState {
    const SearchQuery* query;
    size_t shown; // rows in the list
};

void appendShown(std::string& row, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i) {
        const uint8_t byte = gDocument.bytes[i];
        // Line breaks and tabs would break the row: they show as blanks.
        row += byte < 0x20 ? ' ' : char(byte);
    }
}

// Expects the match to lie inside the text. A match of 5 bytes at 100 in a text of 1000 gives 10%,
// then bytes 60 to 99, the match in brackets, and bytes 105 to 144.
std::wstring rowOf(const TextMatch& match)
{
    const uint32_t length = gDocument.length;
    const uint32_t end = match.start + match.length;
    // A match at 30 has less than the full context before it, so the row starts at byte 0; the
    // test also keeps the unsigned subtraction from wrapping.
    const uint32_t before = match.start > kContextBytes ? match.start - kContextBytes : 0;
    const uint32_t after = length - end > kContextBytes ? end + kContextBytes : length;
    std::string row = std::to_string(uint64_t(match.start) * 100 / (length ? length : 1)) + "%\t";
    appendShown(row, before, match.start);
    row += '[';
    appendShown(row, match.start, end);
    row += ']';
    appendShown(row, end, after);
    std::wstring wide(row.size(), L'\0');
    // Each byte becomes one UTF-16 unit, so a buffer as long as the row is enough; a failed
    // conversion leaves the row empty.
    const int made = MultiByteToWideChar(1251, 0, row.data(), int(row.size()), &wide[0], int(wide.size()));
    wide.resize(size_t(made > 0 ? made : 0));
    return wide;
}

// 10 000 as the count says it, with a space between the thousands.
std::wstring grouped(size_t n)
{
    // Spaces go in from the right, so the places still to come do not shift: 1234567 becomes 1234
    // 567, then 1 234 567.
    std::wstring digits = std::to_wstring(n);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), 1, L' ');
    return digits;
}

void showCount(HWND dialog, size_t found, bool ended)
{
    // The search looks for one match more than the list holds. That extra one is never listed; it
    // only tells a full list from a cut one.
    std::wstring text = L"Найдено: ";
    if (found > kMaxListedMatches)
        text += L"более " + grouped(kMaxListedMatches);
    else
        text += grouped(found);
    if (!ended)
        text += L", поиск идёт...";
    SetDlgItemTextW(dialog, IDC_FIND_ALL_COUNT, text.c_str());
}

// Returns false when the search ended with nothing found.
bool takeBatch(HWND dialog, ListState& state)
{
    const FoundSoFar found = takeFoundSoFar();
    HWND list = GetDlgItem(dialog, IDC_FIND_ALL_LIST);
    const size_t listed = found.count < kMaxListedMatches ? found.count : kMaxListedMatches;
    if (listed > state.shown) {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        // Goes on from the rows already there, so one message may cover several batches, and one
        // that brings nothing new adds no row.
        for (; state.shown < listed; ++state.shown)
            SendMessageW(list, LB_ADDSTRING, 0, LPARAM(rowOf(found.matches[state.shown]).c_str()));
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
        // Only a list without a selection gets one: later batches must not move the reader's
        // choice.
        if (SendMessageW(list, LB_GETCURSEL, 0, 0) == LB_ERR)
            SendMessageW(list, LB_SETCURSEL, 0, 0);
    }
    showCount(dialog, found.count, found.ended);
    return !(found.ended && found.count == 0);
}

void choose(HWND dialog)
{
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_FIND_ALL_LIST, LB_GETCURSEL, 0, 0);
    if (chosen != LB_ERR)
        EndDialog(dialog, chosen);
}

INT_PTR CALLBACK FindAllDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<ListState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, LONG_PTR(state));
        HWND list = GetDlgItem(dialog, IDC_FIND_ALL_LIST);
        int column = kTextColumn;
        SendMessageW(list, LB_SETTABSTOPS, 1, LPARAM(&column));
        // Reserves memory for a full list at 128 characters a row, which spares the list repeated
        // growth as batches arrive.
        SendMessageW(list, LB_INITSTORAGE, kMaxListedMatches, kMaxListedMatches * 128 * sizeof(wchar_t));
        showCount(dialog, 0, false);
        SetFocus(list);
        // Comes last, since the thread may post its first batch at once and takeBatch needs the
        // stored state.
        if (!startFindAll(*state->query, dialog))
            EndDialog(dialog, -1);
        return FALSE;
    }
    case UM_FINDALLBATCH: {
        auto* state = reinterpret_cast<ListState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (state && !takeBatch(dialog, *state))
            EndDialog(dialog, kNothingFound);
        return TRUE;
    }
    case WM_COMMAND:
        return answerListChoice(dialog, wParam, IDC_FIND_ALL_LIST, choose);
    case WM_DESTROY:
        // However the dialog goes (its buttons, the main window closing),
        // the thread is stopped before anything else can take the text.
        stopFindAll();
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

FindAllChoice runFindAllDialog(const SearchQuery& query)
{
    ListState state = {&query, 0};
    const INT_PTR result = DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_FIND_ALL), gApp.view,
                                           FindAllDlgProc, LPARAM(&state));
    // Does nothing if WM_DESTROY has already stopped the thread. The matches stay in their buffer
    // until the next search starts.
    stopFindAll();
    FindAllChoice choice = {};
    choice.nothingFound = result == kNothingFound;
    const FoundSoFar found = takeFoundSoFar();
    // Both negative results fail the first test; the others keep the index within what was
    // published and listed.
    if (result >= 0 && size_t(result) < found.count && size_t(result) < state.shown) {
        choice.chosen = true;
        choice.match = found.matches[result];
    }
    return choice;
}
