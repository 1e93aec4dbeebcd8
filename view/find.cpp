/*
 * Searches the book for the text kept in gFind and shows the match by a jump. The commands hold a
 * ScrollPause and end in search, either straight away or after the Find dialog has filled gFind. A
 * search starts from the current match, or from the top of the page when there is none. One that
 * wrapped puts a notice over the percent readout until a timer restores it.
 */
#include "view/find.h"

#include <cstring>

#include "base/app.h"
#include "base/command.h"
#include "base/message_box.h"
#include "base/test_hooks.h"
#include "base/wait_cursor.h"
#include "res/resource.h"
#include "view/document.h"
#include "view/find_dialog.h"
#include "view/navigation.h"
#include "view/scroll_hooks.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

FindState gFind = {};

namespace {

// Setting the timer again under the same number restarts its wait, so a second wrap keeps the
// notice up for the full time.
void showWrapNotice(bool forward)
{
    SetDlgItemTextW(gApp.panel, IDC_TB_PERCENT, forward ? L"с начала" : L"с конца");
    SetTimer(gApp.mainWindow, kFindNoticeTimer, kFindNoticeMs, nullptr);
}

void showNotFound()
{
    messageBox(gApp.mainWindow, L"Текст не найден", kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

void search(bool forward)
{
    static SearchQuery query;
    // The dialog accepts a text Windows-1251 cannot spell but leaves these bytes empty, so it is
    // answered here without a search.
    if (gFind.text[0] == 0) {
        showNotFound();
        return;
    }
    if (!compileQuery(reinterpret_cast<const uint8_t*>(gFind.text), uint32_t(std::strlen(gFind.text)),
                      gFind.matchCase, query))
        return;
    SearchResult result;
    {
        // The block ends the wait cursor's life before the message box below can open.
        const WaitCursor wait(gDocument.length, kSearchWaitCursorBytes);
        (void)testHook(TestHook::Search);
        // Matches never overlap going forward; going back, the nearest start.
        const uint32_t from = gFind.haveMatch ? (forward ? gFind.matchStart + gFind.matchLength : gFind.matchStart)
                                              : topOffset();
        // With a match of 5 bytes at 100, forward starts from 105 and backward from 100.
        result = forward ? searchForward(query, gDocument.bytes, gDocument.length, from)
                         : searchBackward(query, gDocument.bytes, gDocument.length, from);
    }
    if (!result.match.found) {
        showNotFound();
        return;
    }
    // A running scroll would carry the match away: the reader is shown it.
    if (gScrollHooks.running())
        runCommand(IDM_AUTOSCROLL);
    jumpTo(result.match.start, result.match.length, BackPush::WhenPageMoves);
    if (result.wrapped)
        showWrapNotice(forward);
}

// Takes no ScrollPause of its own: both callers hold one across the dialog and the search.
void findWithDialog()
{
    if (runFindDialog())
        search(true);
}

// With no text searched yet in this run, F3 and Shift+F3 ask for one.
void findAgain(bool forward)
{
    const ScrollPause pause;
    if (gFind.haveText)
        search(forward);
    else
        findWithDialog();
}

} // namespace

void onFind()
{
    const ScrollPause pause;
    findWithDialog();
}

void onFindNext()
{
    findAgain(true);
}

void onFindPrevious()
{
    findAgain(false);
}

void dropFoundText()
{
    if (!gFind.haveMatch)
        return;
    gFind.haveMatch = false;
    InvalidateRect(gApp.view, nullptr, FALSE);
}

void onFindNoticeTimer()
{
    // A window timer repeats until killed, and the notice needs it once.
    KillTimer(gApp.mainWindow, kFindNoticeTimer);
    showPercent();
}
