#include "view/find.h"

#include <cstring>

#include "base/app.h"
#include "base/message_box.h"
#include "base/test_hooks.h"
#include "base/wait_cursor.h"
#include "res/resource.h"
#include "view/document.h"
#include "view/find_dialog.h"
#include "view/paint_guard.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

FindState gFind = {};

namespace {

// The first byte of the top line, or the end of the text below its last line.
uint32_t topOffset()
{
    const uint32_t top = gViewport.topLine;
    return top < gViewport.lineCount ? lineStart(gLineTable, top) : gDocument.length;
}

void showWrapNotice(bool forward)
{
    SetDlgItemTextA(gApp.panel, IDC_TB_PERCENT, forward ? "с начала" : "с конца");
    SetTimer(gApp.mainWindow, kFindNoticeTimer, kFindNoticeMs, nullptr);
}

void search(bool forward)
{
    static SearchQuery query;
    if (!compileQuery(reinterpret_cast<const uint8_t*>(gFind.text), uint32_t(std::strlen(gFind.text)),
                      gFind.matchCase, query))
        return;
    SearchResult result;
    {
        const WaitCursor wait(gDocument.length, kSearchWaitCursorBytes);
        (void)testHook(TestHook::Search);
        // Matches never overlap going forward; going back, the nearest start.
        const uint32_t from = gFind.haveMatch ? (forward ? gFind.matchStart + gFind.matchLength : gFind.matchStart)
                                              : topOffset();
        result = forward ? searchForward(query, gDocument.bytes, gDocument.length, from)
                         : searchBackward(query, gDocument.bytes, gDocument.length, from);
    }
    if (!result.match.found) {
        messageBox(gApp.mainWindow, "Текст не найден", kMessageCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    MainThreadPaintHold hold;
    gFind.haveMatch = true;
    gFind.matchStart = result.match.start;
    gFind.matchLength = result.match.length;
    const uint32_t line = lineHolding(result.match.start);
    const uint32_t top = gViewport.topLine;
    if (line < top || line >= top + gViewport.visibleLines) {
        pushBackStack(top);
        gViewport.topLine = line;
        clampTopLine();
    }
    refreshView();
    if (result.wrapped)
        showWrapNotice(forward);
}

} // namespace

void onFind()
{
    if (runFindDialog())
        search(true);
}

void onFindNext()
{
    if (gFind.haveText)
        search(true);
    else
        onFind();
}

void onFindPrevious()
{
    if (gFind.haveText)
        search(false);
    else
        onFind();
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
    KillTimer(gApp.mainWindow, kFindNoticeTimer);
    showPercent();
}
