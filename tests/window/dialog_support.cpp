/*
 * Finds and closes the program's dialogs from a second thread, and watches the messages its
 * windows receive. Driver and DialogTally poll for dialogs of this process while the main thread
 * sits in a dialog's loop, and close them with posted commands so that they never wait for the
 * handling. PaintSpy, MessageCounter, Stall and DialogTally put their own window procedure before
 * the existing one and hand messages on to it. Such a procedure gets no object, so each class
 * keeps a global pointer to its current one: only one object of a class may live at a time, and
 * several on one window must go in reverse order.
 */
#include "tests/window/dialog_support.h"

#include <chrono>
#include <cstring>
#include <set>

#include "base/app.h"

namespace zd {

namespace {

// Carries the conditions into the enumeration and the match out of it. A null caption accepts any
// dialog of the owner.
struct Search {
    HWND owner;
    const char* caption;
    HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM lParam)
{
    Search& s = *reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window))
        return TRUE;
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0 || GetWindow(window, GW_OWNER) != s.owner)
        return TRUE;
    if (s.caption && windowText(window) != s.caption)
        return TRUE;
    // FALSE ends the enumeration, so the topmost matching window is the one kept.
    s.found = window;
    return FALSE;
}

using Clock = std::chrono::steady_clock;

// Asks for no owner and no caption, so it also finds the boxes that findDialog passes over and
// that still block the main thread.
BOOL CALLBACK collectOwnDialogs(HWND window, LPARAM lParam)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::strcmp(cls, "#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    return TRUE;
}

} // namespace

HWND findDialog(HWND owner, const char* caption)
{
    Search s = {owner, caption, nullptr};
    EnumWindows(matchDialog, LPARAM(&s));
    return s.found;
}

// Looks before it checks the time, so even a timeout of 0 gives one look. It does not pump: the
// dialog has to be run by another thread.
HWND waitForDialog(HWND owner, const char* caption, DWORD timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (HWND found = findDialog(owner, caption))
            return found;
        if (Clock::now() >= deadline)
            return nullptr;
        Sleep(5);
    }
}

// With a timeout of 0 this is a single look. The window's own thread must be free to destroy it
// meanwhile.
bool waitGone(HWND window, DWORD timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsWindow(window)) {
        if (Clock::now() >= deadline)
            return false;
        Sleep(5);
    }
    return true;
}

std::wstring wideWindowText(HWND window)
{
    wchar_t text[512] = {};
    // For a window of this process the call sends WM_GETTEXT, so from another thread it waits
    // until the window's thread serves messages. Texts are cut at 511 characters, and a window
    // already gone leaves the buffer empty.
    GetWindowTextW(window, text, 512);
    return text;
}

std::string cp1251Of(const std::wstring& text)
{
    char bytes[1024] = {};
    // One byte less than the buffer is offered, so the last one stays zero and ends the string.
    WideCharToMultiByte(1251, 0, text.c_str(), -1, bytes, sizeof bytes - 1, nullptr, nullptr);
    return bytes;
}

std::string windowText(HWND window)
{
    return cp1251Of(wideWindowText(window));
}

// GetFocus knows only the calling thread's focus, so a driving thread has to ask for the main
// thread's by its id. Null means no focus or a failed query.
HWND mainThreadFocus()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(gApp.mainWindow, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

void pressEscape(HWND dialog)
{
    // The dialog's loop hands the key to IsDialogMessage, as for a real press.
    HWND focus = mainThreadFocus();
    // The focus may be in another window, such as a box above this dialog; the key then goes to
    // the dialog itself.
    HWND target = focus && (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
    // The low word is the repeat count 1 and the next byte the scan code 1 of Escape; the release
    // below adds the two top bits, key was down and is going up.
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, LPARAM(0xC0010001u));
}

void clickCloseBox(HWND dialog)
{
    // What a click on the close box of the caption turns into.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

namespace {

BOOL CALLBACK collectBox(HWND child, LPARAM lParam)
{
    Box& box = *reinterpret_cast<Box*>(lParam);
    if (!IsWindowVisible(child))
        return TRUE;
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") == 0) {
        ++box.buttons;
    } else if (lstrcmpiA(cls, "Static") == 0) {
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            box.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        } else {
            const std::string text = windowText(child);
            // Empty statics are passed over, so they do not wipe the text; of several filled ones
            // the last stays.
            if (!text.empty())
                box.text = text;
        }
    }
    return TRUE;
}

} // namespace

// The icon and the texts are fetched with messages to the box's thread, so it must still be in its
// loop. The rectangle is in screen coordinates.
Box readBox(HWND window)
{
    Box box;
    box.window = window;
    box.owner = GetWindow(window, GW_OWNER);
    box.caption = windowText(window);
    GetWindowRect(window, &box.rect);
    EnumChildWindows(window, collectBox, LPARAM(&box));
    return box;
}

// The sum of opposite edges is twice the centre, which avoids rounding a half: 10 to 21 gives 31
// and 0 to 30 gives 30, so dx = 1 is half a pixel. The limit of 2 allows one pixel each way.
bool centredOn(const RECT& inner, const RECT& outer)
{
    const int dx = (inner.left + inner.right) - (outer.left + outer.right);
    const int dy = (inner.top + inner.bottom) - (outer.top + outer.bottom);
    return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
}

// The timeout runs from here, so the object is made just before the action that opens the dialog.
Driver::Driver(const char* caption, std::function<void(HWND)> drive, DWORD timeoutMs)
    : caption_(caption), drive_(std::move(drive)), timeoutMs_(timeoutMs)
{
    thread_ = std::thread([this] { run(); });
}

// Joins even when finish() was never called: destroying a thread that is still joinable ends the
// program.
Driver::~Driver()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

// Stopping ends only the wait for a dialog; one already found is still driven and closed before
// the join returns. The result is null when none was found, and otherwise a handle whose window
// may be gone.
HWND Driver::finish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    return found_;
}

void Driver::run()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    HWND dialog = nullptr;
    // The caption is left open here, so an unexpected dialog is found too and gets closed instead
    // of holding the main thread.
    while (!(dialog = findDialog(gApp.mainWindow, nullptr))) {
        if (stop_)
            return;
        if (Clock::now() >= deadline) {
            // One with another owner would keep the main thread for ever.
            std::vector<HWND> stray;
            EnumWindows(collectOwnDialogs, LPARAM(&stray));
            for (HWND window : stray) {
                strayCaption_ = windowText(window);
                // Both answers are posted, since a box may offer only one of them.
                PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
                PostMessageA(window, WM_COMMAND, IDOK, 0);
            }
            return;
        }
        Sleep(5);
    }
    found_ = dialog;
    foundCaption_ = windowText(dialog);
    // Read before the dialog is driven: a modal dialog disables its owner only while it is up.
    ownerDisabled_ = !IsWindowEnabled(gApp.mainWindow);
    // A dialog with another caption is not driven, but its caption is kept and the loop below
    // closes it.
    if (foundCaption_ == caption_ && drive_)
        drive_(dialog);
    // A box the dialog (or the program) left open above it keeps the main
    // thread in its loop: close those first, newest first, then the dialog.
    const auto deadline2 = Clock::now() + std::chrono::seconds(5);
    // A dialog that drive_ has closed ends this at once. Otherwise each round gives it a second
    // before the commands are posted again.
    while (!waitGone(dialog, 1000) && Clock::now() < deadline2) {
        std::vector<HWND> open;
        EnumWindows(collectOwnDialogs, LPARAM(&open));
        for (HWND window : open) {
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
    }
}

namespace {
PaintSpy* gPaintSpy = nullptr;
}

PaintSpy::PaintSpy()
{
    gPaintSpy = this;
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(gApp.view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintSpy::proc)));
}

PaintSpy::~PaintSpy()
{
    SetWindowLongPtrA(gApp.view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    gPaintSpy = nullptr;
}

LRESULT CALLBACK PaintSpy::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PaintSpy* spy = gPaintSpy;
    // Measured before the message is passed on, because painting validates the update region and
    // nothing would be left to measure.
    if (message == WM_PAINT) {
        ++spy->paints_;
        RECT client = {};
        GetClientRect(window, &client);
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        HRGN rest = CreateRectRgnIndirect(&client);
        GetUpdateRgn(window, update, FALSE);
        // What remains of the client area outside the update region must be empty. With 100 rows
        // and an update of the upper 60, 40 remain and the paint is not counted as whole.
        if (CombineRgn(rest, rest, update, RGN_DIFF) == NULLREGION)
            ++spy->wholePaints_;
        DeleteObject(rest);
        DeleteObject(update);
    }
    return CallWindowProcA(spy->previous_, window, message, wParam, lParam);
}

namespace {
MessageCounter* gCounter = nullptr;
}

MessageCounter::MessageCounter(HWND window, UINT message) : window_(window), message_(message)
{
    gCounter = this;
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageCounter::proc)));
}

MessageCounter::~MessageCounter()
{
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    gCounter = nullptr;
}

LRESULT CALLBACK MessageCounter::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageCounter* counter = gCounter;
    // Counted before it is handled, so a message of the same kind sent from within the handling
    // counts as well.
    if (message == counter->message_)
        ++counter->count_;
    return CallWindowProcA(counter->previous_, window, message, wParam, lParam);
}

namespace {

DialogTally* gTally = nullptr;

// Every own dialog is collected, whatever its owner or caption.
BOOL CALLBACK collectEveryOwnDialog(HWND window, LPARAM lParam)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    // Hidden ones too: a dialog box shows itself only once its loop has
    // found the queue empty.
    if (process == GetCurrentProcessId() && std::strcmp(cls, "#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    return TRUE;
}

std::vector<HWND> ownDialogs()
{
    std::vector<HWND> all;
    EnumWindows(collectEveryOwnDialog, LPARAM(&all));
    return all;
}

} // namespace

// The registered message number does not clash with the program's own messages. The procedure is
// in place before the thread starts, so the marker cannot arrive without being counted.
DialogTally::DialogTally(std::function<void()> whileUp, DWORD timeoutMs)
    : whileUp_(std::move(whileUp)), timeoutMs_(timeoutMs), marker_(RegisterWindowMessageA("zorva-tally-marker"))
{
    gTally = this;
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(gApp.mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogTally::proc)));
    thread_ = std::thread([this] { run(); });
}

DialogTally::~DialogTally()
{
    finish();
}

// The thread goes first, as it posts the marker and waits for its count. A null previous_ marks
// the work as done, so the destructor does not restore the procedure a second time.
void DialogTally::finish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (previous_) {
        SetWindowLongPtrA(gApp.mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        previous_ = nullptr;
        gTally = nullptr;
    }
}

LRESULT CALLBACK DialogTally::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogTally* tally = gTally;
    if (message == tally->marker_) {
        // The marker ends here; the program's own procedure does not get to see it.
        ++tally->markersHandled_;
        return 0;
    }
    return CallWindowProcA(tally->previous_, window, message, wParam, lParam);
}

void DialogTally::run()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    HWND first = nullptr;
    // Only a visible dialog starts the tally, though hidden ones are counted later.
    while (!stop_ && !first && Clock::now() < deadline) {
        for (HWND d : ownDialogs())
            if (IsWindowVisible(d))
                first = d;
        if (!first)
            Sleep(5);
    }
    if (!first)
        return;
    firstCaption_ = windowText(first);
    if (whileUp_)
        whileUp_();
    // Posted after whileUp_ has run, so messages it posted to the main thread come out of the
    // queue before the marker. Once the marker is handled, the dialogs they opened exist and can
    // be counted.
    PostMessageA(gApp.mainWindow, marker_, 0, 0);
    while (markersHandled_ == 0 && !stop_ && Clock::now() < deadline + std::chrono::milliseconds(timeoutMs_))
        Sleep(5);
    // A set, so a dialog seen in several rounds counts once.
    std::set<HWND> seen;
    for (HWND d : ownDialogs())
        seen.insert(d);
    // Counts even if it has closed in the meantime.
    seen.insert(first);
    atMarker_ = int(seen.size());
    for (HWND d : seen)
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    // Closing one dialog may let another open, so this goes on until finish(). insert tells
    // whether a handle is new, and each one gets a single IDCANCEL.
    while (!stop_) {
        for (HWND d : ownDialogs()) {
            if (seen.insert(d).second)
                PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }
        Sleep(5);
    }
    total_ = int(seen.size());
}

namespace {
Stall* gStall = nullptr;
}

Stall::Stall(HWND window, UINT message, DWORD ms) : window_(window), message_(message), ms_(ms)
{
    gStall = this;
    previous_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Stall::proc)));
}

Stall::~Stall()
{
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    gStall = nullptr;
}

LRESULT CALLBACK Stall::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Stall* stall = gStall;
    if (message == stall->message_) {
        ++stall->stalls_;
        // Sleeps on the window's own thread before the message is handled, which holds up
        // everything else that thread would serve.
        Sleep(stall->ms_);
    }
    return CallWindowProcA(stall->previous_, window, message, wParam, lParam);
}

// Gives size * size colours, row by row from the top: for size 32 the pixel at x = 5, y = 2 is
// element 2 * 32 + 5 = 69.
std::vector<uint32_t> iconPixels(HICON icon, int size)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    // A negative height puts the top row first in memory.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    RECT all = {0, 0, size, size};
    // The transparent parts of the icon show this white, which makes two icons comparable.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // GDI may still hold drawing calls back; they have to be carried out before the bits are read
    // directly.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(p, p + size_t(size) * size_t(size));
    // The top byte is not part of the colour and would make equal pixels differ.
    for (uint32_t& px : pixels)
        px &= 0x00FFFFFFu;
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
    ReleaseDC(nullptr, screen);
    return pixels;
}

bool chooseInCombo(HWND dialog, int comboId, const char* text)
{
    HWND combo = GetDlgItem(dialog, comboId);
    // -1 searches from the first item. The whole text must match, without regard to case.
    const LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    if (index == CB_ERR)
        return false;
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    // CB_SETCURSEL sends no notification, so the dialog is told of the change here, as after a
    // choice by hand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), LPARAM(combo));
    return true;
}

} // namespace zd
