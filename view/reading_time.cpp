/*
 * Turns changes of the top line into a reading pace, and the pace into the minutes left that the
 * tooltip shows. notePlaceShown compares the top line with the one noted last, feeds the
 * difference to gReadingPace and refreshes the tooltip. The text is worked out from the viewport,
 * the headings and the current rate at each call. After lines are renumbered, noteNewLayout must
 * come before the next notePlaceShown, or line numbers of two layouts would be subtracted.
 */
#include "view/reading_time.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "base/app.h"
#include "res/resource.h"
#include "view/chapter_scan.h"
#include "view/scroll_hooks.h"
#include "view/viewport.h"

ReadingPace gReadingPace;
DWORD(WINAPI* gReadingClock)() = GetTickCount;

namespace {

struct ShownPlace {
    bool known;
    uint32_t topLine;
};

ShownPlace gShown = {false, 0};
HWND gTip = nullptr;
std::wstring gTipText;

TTTOOLINFOW tool(HWND panel, wchar_t* text)
{
    TTTOOLINFOW info = {};
    // The size without the structure's last field, which version 5 of the common controls also
    // accepts.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = panel;
    info.uId = UINT_PTR(GetDlgItem(panel, IDC_TB_PERCENT));
    info.lpszText = text;
    return info;
}

// The line the chapter on top ends before: the next heading's, or the end.
uint32_t chapterEndLine()
{
    const int holding = headingHolding(topOffset());
    const size_t next = size_t(holding + 1);
    if (next >= gChapters.headings.size())
        return gViewport.lineCount;
    return firstLineFrom(gChapters.headings[next].offset);
}

uint64_t linesBefore(uint32_t line)
{
    const uint32_t top = gViewport.topLine;
    return line > top ? line - top : 0;
}

} // namespace

void notePlaceShown()
{
    const uint32_t top = gViewport.topLine;
    if (!gShown.known) {
        gShown = {true, top};
        showReadingTime();
        return;
    }
    const int64_t lines = int64_t(top) - int64_t(gShown.topLine);
    gShown.topLine = top;
    // A page key moves a page less one line; half-screen half a page.
    if (std::llabs(lines) > int64_t(std::max<uint32_t>(gViewport.visibleLines, 1)))
        gReadingPace.broken();
    else if (lines != 0)
        gReadingPace.moved(gReadingClock(), int32_t(lines));
    // Also unmoved: the chapters or the scroll's rate may be new.
    showReadingTime();
}

void noteNewLayout()
{
    gShown.known = false;
    gReadingPace.broken();
}

TimeLeft timeLeftNow()
{
    const double scrolling = gScrollHooks.linesPerMinute();
    // A negative rate means no scroll is running; 0 still counts as scrolling and keeps the pace
    // out.
    const double rate = scrolling >= 0 ? scrolling : gReadingPace.linesPerMinute();
    const int64_t book = minutesLeft(linesBefore(gViewport.lineCount), rate);
    if (!gChapters.found)
        return {-1, book};
    if (gChapters.headings.empty())
        return {-2, book};
    return {minutesLeft(linesBefore(chapterEndLine()), rate), book};
}

std::wstring readingTimeNow()
{
    const TimeLeft left = timeLeftNow();
    return readingTimeText(left.chapter, left.book);
}

void createReadingTimeTip(HWND panel)
{
    gTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, panel, nullptr, gApp.instance,
                           nullptr);
    if (!gTip)
        return;
    gTipText = readingTimeNow();
    TTTOOLINFOW info = tool(panel, &gTipText[0]);
    SendMessageW(gTip, TTM_ADDTOOLW, 0, LPARAM(&info));
}

HWND readingTimeTip()
{
    return gTip;
}

void showReadingTime()
{
    if (!gTip)
        return;
    std::wstring text = readingTimeNow();
    if (text == gTipText)
        return;
    gTipText = text;
    // The control finds the tool by hwnd and uId, so this must be the panel it was added with.
    TTTOOLINFOW info = tool(gApp.panel, &gTipText[0]);
    SendMessageW(gTip, TTM_UPDATETIPTEXTW, 0, LPARAM(&info));
}
