// The reader's commands that move the page.
#include "view/navigation.h"

#include "base/app.h"
#include "view/chapter_scan.h"
#include "view/find.h"
#include "view/paint_guard.h"
#include "view/scroll_hooks.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

bool lineDownCommand()
{
    gViewport.firstLineY = topMargin();
    return !gScrollHooks.lineDown() && lineDown();
}

bool lineUpCommand()
{
    if (gViewport.topLine != 0 && gScrollHooks.lineUp())
        return false;
    return lineUp();
}

// A running wave starts its ring again on the new page.
bool pageDownCommand()
{
    const bool moved = pageDown();
    gScrollHooks.pageTurned(moved);
    return moved;
}

bool pageUpCommand()
{
    const bool moved = pageUp();
    if (moved)
        gScrollHooks.pageTurned(moved);
    return moved;
}

} // namespace

// The smooth step reads, moves and writes back the top line on the timer
// thread: a command moves it only under the guard, as the steps do.
void jumpTo(uint32_t offset, uint32_t matchLength, BackPush push)
{
    if (matchLength == 0)
        dropFoundText();
    MainThreadPaintHold hold;
    if (matchLength != 0) {
        gFind.haveMatch = true;
        gFind.matchStart = offset;
        gFind.matchLength = matchLength;
    }
    jumpToOffset(offset, push);
    // Also when the page stays: it is drawn again from its line's top.
    refreshView();
}

void goToPercent(uint32_t percent)
{
    jumpTo(percentOffset(percent), 0, BackPush::Always);
}

void onNextChapter()
{
    finishChapterScan();
    const uint32_t top = gViewport.topLine;
    for (const Heading& h : gChapters.headings) {
        if (lineHolding(h.offset) > top) {
            jumpTo(h.offset, 0, BackPush::Always);
            return;
        }
    }
}

void onPreviousChapter()
{
    finishChapterScan();
    const uint32_t top = gViewport.topLine;
    for (size_t i = gChapters.headings.size(); i-- > 0;) {
        const uint32_t offset = gChapters.headings[i].offset;
        if (lineHolding(offset) < top) {
            jumpTo(offset, 0, BackPush::Always);
            return;
        }
    }
}

void onBack()
{
    uint32_t offset = 0;
    if (popBackStack(offset))
        jumpTo(offset, 0, BackPush::Never);
    else
        dropFoundText();
}

void onNavigationKey(WPARAM key)
{
    switch (key) {
    case VK_SPACE:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_DOWN:
    case VK_UP:
    case VK_HOME:
    case VK_END:
        dropFoundText();
        break;
    default:
        return;
    }
    MainThreadPaintHold hold;
    bool moved = false;
    switch (key) {
    case VK_SPACE:
    case VK_NEXT:
        moved = pageDownCommand();
        break;
    case VK_PRIOR:
        moved = pageUpCommand();
        break;
    case VK_DOWN:
        moved = lineDownCommand();
        break;
    case VK_UP:
        moved = lineUpCommand();
        break;
    case VK_HOME:
        moved = goHome();
        break;
    case VK_END:
        moved = goEnd();
        break;
    default:
        return;
    }
    if (moved)
        refreshView();
}

namespace {

// What the wheel has turned short of a step, in WHEEL_DELTA parts of one,
// and the system's lines per notch it was counted for.
struct WheelRest {
    int parts;
    UINT lines;
};
WheelRest gWheelRest = {0, 0};

// A notch moves no more than this many lines, however many the setting says.
constexpr UINT kMaxWheelLines = 100;

} // namespace

// The system's lines per notch, read at each turn so that a change in the
// mouse settings holds at once; WHEEL_PAGESCROLL turns pages. A fine
// wheel's small deltas add up until they make a step, each step taking the
// arrow keys' (or the page keys') own path.
void onWheel(WPARAM wParam)
{
    const int delta = short(HIWORD(wParam));
    if (delta == 0)
        return;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const bool pages = lines == WHEEL_PAGESCROLL;
    const int perNotch = pages ? 1 : int(lines < kMaxWheelLines ? lines : kMaxWheelLines);
    // A turn the other way, or another setting, starts afresh.
    if (lines != gWheelRest.lines || (delta > 0) != (gWheelRest.parts > 0))
        gWheelRest.parts = 0;
    gWheelRest.lines = lines;
    gWheelRest.parts += delta * perNotch;
    const int steps = gWheelRest.parts / WHEEL_DELTA;
    gWheelRest.parts -= steps * WHEEL_DELTA;
    const WPARAM key = steps > 0 ? (pages ? VK_PRIOR : VK_UP) : (pages ? VK_NEXT : VK_DOWN);
    for (int k = steps > 0 ? steps : -steps; k > 0; --k)
        onNavigationKey(key);
}

void onVerticalScroll(WPARAM wParam)
{
    if (!gViewport.documentShown)
        return;
    const WORD code = LOWORD(wParam);
    if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_PAGEUP || code == SB_PAGEDOWN || code == SB_THUMBTRACK)
        dropFoundText();
    MainThreadPaintHold hold;
    bool moved = false;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        moved = lineUpCommand();
        break;
    case SB_LINEDOWN:
        moved = lineDownCommand();
        break;
    case SB_PAGEUP:
        moved = pageUpCommand();
        break;
    case SB_PAGEDOWN:
        moved = pageDownCommand();
        break;
    case SB_THUMBTRACK: {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(gApp.scrollBar, SB_CTL, &info);
        moved = thumbTo(uint32_t(info.nTrackPos > 0 ? info.nTrackPos : 0));
        break;
    }
    default:
        break;
    }
    if (moved)
        refreshView();
}
