// The view's window procedure: the page painting and the clicks.
#include "view/view_window.h"

#include <vector>

#include "base/app.h"
#include "base/command.h"
#include "base/test_hooks.h"
#include "base/wait_cursor.h"
#include "base/wide_text.h"
#include "res/resource.h"
#include "view/chapter_scan.h"
#include "view/document.h"
#include "view/find.h"
#include "view/font.h"
#include "view/navigation.h"
#include "view/paint_guard.h"
#include "view/resize.h"
#include "view/scroll_hooks.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

const wchar_t kViewClassName[] = L"ZorvalineView";

namespace {

// The book's bytes of one run, in UTF-16 only for the drawing call: on the
// stack for any line a screen holds, on the heap for a longer one.
class WideRun {
public:
    WideRun(const uint8_t* bytes, uint32_t length)
    {
        if (length > kOnStack) {
            heap_.resize(length);
            units_ = heap_.data();
        }
        widenCp1251(bytes, length, units_);
    }
    WideRun(const WideRun&) = delete;
    WideRun& operator=(const WideRun&) = delete;
    const wchar_t* units() const { return units_; }

private:
    static constexpr uint32_t kOnStack = 1024;
    wchar_t stack_[kOnStack];
    std::vector<wchar_t> heap_;
    wchar_t* units_ = stack_;
};

void fillRect(HDC dc, HBRUSH brush, int left, int top, int right, int bottom)
{
    if (bottom <= top || right <= left)
        return;
    RECT rect = {left, top, right, bottom};
    FillRect(dc, &rect, brush);
}

} // namespace

uint32_t drawScreenLine(HDC dc, const ScreenLine& line, int y, const RECT& rect, UINT options)
{
    const uint8_t* bytes = gDocument.bytes + line.start;
    const int32_t width = int32_t(gViewport.tableWidth.load());
    const uint32_t drawn = prepareLine(bytes, line.length, line.endsParagraph, width, gCharWidths, gAdvances);
    const WideRun run(bytes, drawn);
    ExtTextOutW(dc, textLeft(), y, ETO_OPAQUE | options, &rect, run.units(), drawn,
                reinterpret_cast<const INT*>(gAdvances.entries));
    return drawn;
}

namespace {

// The bytes of the current match on this line drawn again over it, in the
// background colour on the text colour, at the advances just prepared.
void drawFoundPart(HDC dc, const ScreenLine& line, uint32_t drawn, int y, int height)
{
    if (!gFind.haveMatch)
        return;
    const uint32_t matchEnd = gFind.matchStart + gFind.matchLength;
    if (matchEnd <= line.start)
        return;
    const uint32_t first = gFind.matchStart > line.start ? gFind.matchStart - line.start : 0;
    const uint32_t end = matchEnd - line.start < drawn ? matchEnd - line.start : drawn;
    if (first >= end)
        return;
    int x = textLeft();
    for (uint32_t k = 0; k < first; ++k)
        x += gAdvances.entries[k];
    int right = x;
    for (uint32_t k = first; k < end; ++k)
        right += gAdvances.entries[k];
    const RECT rect = {x, y, right, y + height};
    SetTextColor(dc, gFont.backgroundColor);
    SetBkColor(dc, gFont.textColor);
    const WideRun run(gDocument.bytes + line.start + first, end - first);
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rect, run.units(), end - first,
                reinterpret_cast<const INT*>(gAdvances.entries + first));
    // The smooth step draws with what the context holds.
    SetTextColor(dc, gFont.textColor);
    SetBkColor(dc, gFont.backgroundColor);
}

void drawPage(HDC dc)
{
    const int width = int(gViewport.viewWidth);
    const int height = int(gViewport.viewHeight);
    HBRUSH brush = CreateSolidBrush(gFont.backgroundColor);
    HGDIOBJ previousBrush = SelectObject(dc, brush);
    fillRect(dc, brush, 0, 0, width, topMargin());
    SetBkColor(dc, gFont.backgroundColor);

    const uint32_t lineHeight = gViewport.lineHeight;
    // Two rows more fill the bottom while the smooth scroll has moved the
    // page up by part of a line.
    const uint32_t rows = gViewport.visibleLines + (gScrollHooks.wholeRowsOnly() ? 0 : 2);
    int y = gViewport.firstLineY;
    uint32_t line = gViewport.topLine;
    const uint32_t count = gViewport.lineCount;

    for (uint32_t row = 0; row < rows && line < count; ++row, ++line) {
        const ScreenLine screen = screenLine(gLineTable, gDocument, line);
        if (screen.length == 0 && !screen.hasCrLf)
            break;
        const RECT rect = {0, y, width, y + int(lineHeight)};
        const uint32_t drawn = drawScreenLine(dc, screen, y, rect, 0);
        drawFoundPart(dc, screen, drawn, y, int(lineHeight));
        y += int(lineHeight);
    }
    fillRect(dc, brush, 0, y, width, height);

    SelectObject(dc, previousBrush);
    DeleteObject(brush);
}

void onPaint(HWND window)
{
    const uint8_t found = tryTakePaintGuard(kGuardMain);
    const bool framePaint = gScrollHooks.framePaintPending();
    if (found == kGuardStep && (!framePaint || gScrollHooks.stepDrawsOnTimerThread())) {
        // A step is drawing: validate now, paint once it lets go. Not
        // BeginPaint: the view's own device context is the step's too.
        ValidateRect(window, nullptr);
        testHook(TestHook::PaintPutOff);
        deferPaint();
        return;
    }
    const bool took = found == kGuardIdle;
    // The half-screen frame requests come first, before the page.
    if (gScrollHooks.paintFrameOnly(window)) {
        if (took)
            releasePaintGuard();
        return;
    }
    // A running wave is a ring of rows: a paint draws the whole page in
    // order from the top line, and the wave starts again on it at the top.
    const bool wave = gScrollHooks.pageIsRing();
    if (wave)
        InvalidateRect(window, nullptr, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    if (gViewport.documentShown) {
        drawPage(gFont.viewDc ? gFont.viewDc : ps.hdc);
        if (wave)
            gScrollHooks.pageInOrder();
        gScrollHooks.paintAfterPage(gFont.viewDc ? gFont.viewDc : ps.hdc, ps.rcPaint);
    }
    EndPaint(window, &ps);
    if (took)
        releasePaintGuard();
    // The page is on screen before the chapters are looked for.
    startPendingChapterScan();
}

void onLeftButton(LPARAM lParam)
{
    // A click on the page takes the keys back from a toolbar button.
    SetFocus(gApp.mainWindow);
    if (gScrollHooks.running()) {
        runCommand(IDM_AUTOSCROLL);
        return;
    }
    const int y = short(HIWORD(lParam));
    const int half = int(gViewport.viewHeight / 2);
    onNavigationKey(y >= half ? VK_NEXT : VK_PRIOR);
}

// A click on the page of a window in the background brings it forward and
// does nothing more: it neither turns a page nor stops auto-scroll.
LRESULT onMouseActivate(HWND window, WPARAM topLevel, LPARAM lParam)
{
    const LRESULT answer = DefWindowProcW(window, WM_MOUSEACTIVATE, topLevel, lParam);
    if (answer != MA_ACTIVATE || LOWORD(lParam) != HTCLIENT)
        return answer;
    // Sent for every click on the view, also while the window is in front.
    if (GetForegroundWindow() == reinterpret_cast<HWND>(topLevel))
        return answer;
    return MA_ACTIVATEANDEAT;
}

void onRightButton(HWND window, LPARAM lParam)
{
    SetFocus(gApp.mainWindow);
    if (gScrollHooks.running()) {
        runCommand(IDM_AUTOSCROLL);
        return;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuW(menu, MF_STRING, IDM_POPUP_AUTOSCROLL, L"Автопрокрутка");
    if (gResize.fullScreen)
        AppendMenuW(menu, MF_STRING, IDM_POPUP_LEAVE_FULLSCREEN, L"Выйти из полноэкранного режима");
    RECT place = {};
    GetWindowRect(window, &place);
    const int x = place.left + short(LOWORD(lParam));
    const int y = place.top + short(HIWORD(lParam));
    TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_VCENTERALIGN, x, y, 0, gApp.mainWindow, nullptr);
    DestroyMenu(menu);
}

} // namespace

bool registerViewClass(HINSTANCE instance)
{
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = ViewWndProc;
    wc.hInstance = instance;
    wc.hCursor = systemCursor(IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kViewClassName;
    return RegisterClassW(&wc) != 0;
}

LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        onPaint(window);
        return 0;
    case WM_LBUTTONDOWN:
        onLeftButton(lParam);
        return 0;
    case WM_RBUTTONDOWN:
        onRightButton(window, lParam);
        return 0;
    case WM_MOUSEACTIVATE:
        return onMouseActivate(window, wParam, lParam);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
