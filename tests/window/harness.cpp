/*
 * Runs the program's real main window inside the test process and gives the tests their hands and
 * eyes on it. SetUp starts the program and keeps a snapshot of its first state; TearDown destroys
 * the window and lets the program's own loop end. In between, helpers change the program's globals
 * or give its windows messages, then pump so the effects and paints have happened before a test
 * reads controls, globals or a Shot of the pixels. This all belongs on the thread that owns the
 * windows; DialogWatcher alone starts a second one, because a modal dialog keeps the first busy.
 */
#include "tests/window/harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/app.h"
#include "res/resource.h"
#include "shell/startup.h"
#include "tests/window/dialog_support.h"
#include "view/chapter_scan.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace zw {

namespace {
StartState gStartState;
// Both lists run in the order of registration: the first while the window still exists, the second
// once it and the settings file are gone.
std::vector<std::function<void()>> gBeforeClose;
std::vector<std::function<void()>> gAfterClose;
}

const StartState& startState()
{
    return gStartState;
}

namespace {

// The settings file beside the exe: none before the run, so every run is a
// first start, and none left after it.
std::string settingsFile()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    // Cuts at the last backslash: C:\t\run.exe gives C:\t\zorva.cfg.
    return folder.substr(0, folder.rfind('\\')) + "\\zorva.cfg";
}

} // namespace

void MainWindowEnvironment::SetUp()
{
    DeleteFileA(settingsFile().c_str());
    ASSERT_TRUE(startUp(GetModuleHandleA(nullptr)));
    ASSERT_NE(gApp.mainWindow, nullptr);
    // Read before the first pump, so it is the focus that startUp itself left, not one moved by a
    // queued message.
    gStartState.focus = GetFocus();
    pump();
    GetWindowRect(gApp.mainWindow, &gStartState.window);
    // A copy of the bytes, since showDocument releases the program's own text.
    gStartState.document.assign(reinterpret_cast<const char*>(gDocument.bytes), gDocument.length);
    gStartState.lineCount = gViewport.lineCount;
    gStartState.visibleLines = gViewport.visibleLines;
    gStartState.topLine = gViewport.topLine;
    gStartState.scroll = scrollState();
    gStartState.percent = percentText();
}

void MainWindowEnvironment::TearDown()
{
    // Modifiers set by a test stay in the thread's key state, so they are let go before the
    // closing work and the shutdown can see them.
    setModifiers(false, false, false);
    for (const auto& work : gBeforeClose)
        work();
    ASSERT_TRUE(DestroyWindow(gApp.mainWindow));
    // The destruction posts the quit message; the program's loop ends on it.
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_FALSE(IsWindow(gApp.mainWindow));
    EXPECT_EQ(gLineTable.cells, nullptr);
    EXPECT_EQ(gDocument.bytes, nullptr);
    // The shutdown saved the settings before it ended the loop.
    EXPECT_NE(GetFileAttributesA(settingsFile().c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(settingsFile().c_str());
    for (const auto& work : gAfterClose)
        work();
}

// Either argument may be empty. An empty one is not stored, because calling an empty std::function
// throws.
void atClose(std::function<void()> before, std::function<void()> after)
{
    if (before)
        gBeforeClose.push_back(std::move(before));
    if (after)
        gAfterClose.push_back(std::move(after));
}

void pump()
{
    MSG msg;
    // A bound, so a window that never validates cannot hang the run.
    for (int n = 0; n < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        // PeekMessage has already taken the quit message off the queue, so a loop run later would
        // not get it; hence the failure is recorded here.
        if (msg.message == WM_QUIT) {
            ADD_FAILURE() << "quit message while pumping";
            return;
        }
        routeMessage(msg);
    }
}

// The condition is tested after a pump and before the clock, so it gets at least one look even
// with a time-out of 0. The wait at the end lasts at most 5 ms, which also catches a condition
// that changes without any message.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        pump();
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 0x20, or 32 ms.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        // Sent messages from another thread wake this too (QS_ALLINPUT).
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(DWORD ms)
{
    pumpUntil([] { return false; }, ms);
}

// Puts the queued messages through the program's own loop instead of pump(). That loop has to
// consume the quit message, since pump() reports one as a failure.
int runProgramLoopOver(int code)
{
    // Posted messages come out of the queue before the quit message does.
    PostQuitMessage(code);
    const int result = runMessageLoop();
    pump(); // the paints, which come after the quit message
    return result;
}

SIZE clientSize(HWND window)
{
    RECT rc = {};
    GetClientRect(window, &rc);
    return {rc.right, rc.bottom};
}

RECT rectIn(HWND window, HWND parent)
{
    RECT rc = {};
    GetWindowRect(window, &rc);
    // Maps the rectangle as two points, its top left and bottom right corners, from screen to
    // parent coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

namespace {

// Grows or shrinks the main window until `measure` gives w x h; the frame,
// caption and menu bar are whatever the window system makes them.
void sizeMainSoThat(HWND measured, int w, int h)
{
    // Adds the missing client size to the outer size: a client of 780 x 540 that should be 800 x
    // 600 makes the window 20 wider and 60 higher. The frame's share may change with the size, as
    // when a menu bar wraps, so the result is measured again, up to five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const SIZE now = clientSize(measured);
        if (now.cx == w && now.cy == h)
            return;
        RECT wr = {};
        GetWindowRect(gApp.mainWindow, &wr);
        SetWindowPos(gApp.mainWindow, nullptr, 0, 0, wr.right - wr.left + w - now.cx, wr.bottom - wr.top + h - now.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        pump();
    }
    // A failed ASSERT returns from this function only; the test that called it goes on.
    const SIZE got = clientSize(measured);
    ASSERT_EQ(got.cx, w);
    ASSERT_EQ(got.cy, h);
}

} // namespace

void setMainClientSize(int w, int h)
{
    sizeMainSoThat(gApp.mainWindow, w, h);
}

void setViewClientSize(int w, int h)
{
    sizeMainSoThat(gApp.view, w, h);
}

std::string numberedLines(int n)
{
    std::string text;
    char line[32];
    for (int i = 0; i < n; ++i) {
        // Four digits keep the lines equally long up to 9999; i = 7 gives 0007.
        std::snprintf(line, sizeof line, "Строка %04d\r\n", i);
        text += line;
    }
    return text;
}

std::string paragraphs(int count, int words)
{
    static const char* const kWords[] = {"книга", "и", "страница", "за", "строкой", "читатель", "медленно",
                                         "переворачивает", "лист", "в", "тишине", "вечера", "на", "окне",
                                         "горит", "свет", "по", "дороге", "домой", "шумит", "ветер"};
    const int n = int(sizeof kWords / sizeof kWords[0]);
    std::string text;
    for (int p = 0; p < count; ++p) {
        for (int w = 0; w < words; ++w) {
            if (w)
                text += ' ';
            // The same arguments always give the same text. With 21 words, p = 1 and w = 4 give 7
            // + 20 + 1 = 28, so index 7. The w / 3 term makes the sequence repeat after 63 words
            // instead of 21; paragraphs three apart are alike.
            text += kWords[(p * 7 + w * 5 + w / 3) % n];
        }
        text += ".\r\n";
    }
    return text;
}

void showDocument(const std::string& text, bool keepBackStack)
{
    // The extra zeroed byte leaves a terminator after the text, counted in the third value of
    // gDocument but not in its length. The block passes to gDocument and is not freed here.
    uint8_t* bytes = static_cast<uint8_t*>(std::calloc(text.size() + 1, 1));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, text.data(), text.size());
    // A scan of the text that goes is stopped first, as a swap stops it.
    scanChaptersAfterPaint(false);
    releaseDocumentText(gDocument);
    gDocument = {bytes, uint32_t(text.size()), uint32_t(text.size() + 1)};
    // The old position means nothing in the new text, so it is reset before relayout() works from
    // it.
    gViewport.readingOffset = 0;
    gViewport.topLine = 0;
    gViewport.firstLineY = kTopMargin;
    if (!keepBackStack)
        gBackStack = {};
    relayout();
    InvalidateRect(gApp.view, nullptr, FALSE);
    pump();
}

// Posted keys do not alter the key state, so a combination needs setModifiers first. The top two
// bits of the second lParam mark a key that was down and is now released.
void pressKey(WPARAM vk)
{
    PostMessageA(gApp.mainWindow, WM_KEYDOWN, vk, 1);
    PostMessageA(gApp.mainWindow, WM_KEYUP, vk, LPARAM(0xC0000001u));
    pump();
}

void scrollBar(WORD code)
{
    SendMessageA(gApp.mainWindow, WM_VSCROLL, MAKEWPARAM(code, 0), LPARAM(gApp.scrollBar));
    pump();
}

void dragThumbTo(int position)
{
    // The position must be in the control before the message goes: 70000 would arrive in wParam as
    // 4464.
    SetScrollPos(gApp.scrollBar, SB_CTL, position, FALSE);
    // The word in wParam is cut to 16 bits; the program reads the control.
    SendMessageA(gApp.mainWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, WORD(position)), LPARAM(gApp.scrollBar));
    pump();
}

ScrollState scrollState()
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(gApp.scrollBar, SB_CTL, &info);
    return {info.nMin, info.nMax, info.nPage, info.nPos};
}

std::string percentText()
{
    return zd::windowText(GetDlgItem(gApp.panel, IDC_TB_PERCENT));
}

void expectShown(uint32_t top, const char* percent)
{
    EXPECT_EQ(gViewport.topLine.load(), top);
    const ScrollState s = scrollState();
    EXPECT_EQ(s.min, 0);
    // The range 0 to lineCount has lineCount + 1 positions: with 10 lines and room for 30, the
    // page read back is 11.
    EXPECT_EQ(s.max, int(gViewport.lineCount));
    // The control never takes a page larger than its range.
    EXPECT_EQ(s.page, std::min<unsigned>(gViewport.visibleLines, gViewport.lineCount + 1));
    EXPECT_EQ(s.pos, int(top));
    EXPECT_EQ(percentText(), percent);
}

// Changes the calling thread's key table, where 0x80 means down. Other keys keep their state, and
// the modifiers hold until they are set again.
void setModifiers(bool ctrl, bool shift, bool alt)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    auto set = [&keys](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
    set(VK_CONTROL, ctrl);
    set(VK_LCONTROL, ctrl);
    set(VK_SHIFT, shift);
    set(VK_LSHIFT, shift);
    set(VK_MENU, alt);
    set(VK_LMENU, alt);
    SetKeyboardState(keys);
}

Shot::Shot(HWND window)
{
    const SIZE size = clientSize(window);
    width_ = size.cx;
    height_ = size.cy;
    // A window without a client area leaves no pixels; at() must not be called on such a shot.
    if (width_ <= 0 || height_ <= 0)
        return;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width_;
    // A negative height stores the rows from the top down, so pixel (x, y) is at y * width + x.
    bi.bmiHeader.biHeight = -height_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    // Copies what is already drawn and paints nothing itself, so pending paints have to be pumped
    // first.
    BitBlt(memory, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
    // GDI may batch the copy; without the flush the bits could be read before it is done.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    pixels_.assign(p, p + size_t(width_) * size_t(height_));
    // The top byte of a 32-bit BI_RGB pixel has no defined value.
    for (uint32_t& px : pixels_)
        px &= 0x00FFFFFFu;
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
    ReleaseDC(window, screen);
}

// The stored pixel has red on top, a COLORREF has blue: 0x00112233 becomes 0x00332211. The
// coordinates are not checked.
COLORREF Shot::at(int x, int y) const
{
    const uint32_t px = pixels_[size_t(y) * size_t(width_) + size_t(x)];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

// Each row is searched from the right only as far as the best column so far. Returns -1 when rows
// top to bottom - 1 hold nothing but background.
int Shot::inkRight(int top, int bottom, COLORREF background) const
{
    int right = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
        for (int x = width_ - 1; x > right; --x)
            if (at(x, y) != background) {
                right = x;
                break;
            }
    return right;
}

int Shot::inkLeft(int top, int bottom, COLORREF background) const
{
    int left = width_;
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
        for (int x = 0; x < left; ++x)
            if (at(x, y) != background) {
                left = x;
                break;
            }
    return left == width_ ? -1 : left;
}

// The right and bottom edges are excluded and the area is clipped to the shot; one wholly outside
// gives true here and false in any().
bool Shot::all(int left, int top, int right, int bottom, COLORREF colour) const
{
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width_); ++x)
            if (at(x, y) != colour)
                return false;
    return true;
}

bool Shot::any(int left, int top, int right, int bottom, COLORREF colour) const
{
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width_); ++x)
            if (at(x, y) == colour)
                return true;
    return false;
}

void Shot::save(const char* path) const
{
    // A binary PPM: enough to look at with any viewer.
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
    for (uint32_t px : pixels_) {
        const unsigned char rgb[3] = {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

DialogWatcher::DialogWatcher(const char* caption, int closeWith, std::function<void(HWND)> inspect)
    : caption_(caption), closeWith_(closeWith), inspect_(std::move(inspect))
{
    // Started in the body, once the caption, closing command and inspector that run() reads are in
    // place.
    thread_ = std::thread([this] { run(); });
}

DialogWatcher::~DialogWatcher()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

// The join comes before found_ is read, as the thread writes it without a lock. By then the handle
// may belong to a closed dialog.
HWND DialogWatcher::finish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    return found_;
}

void DialogWatcher::run()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        // Any caption is accepted, so an unexpected dialog is cancelled too instead of holding up
        // the main thread. One dialog is handled, then the thread ends.
        if (HWND dialog = zd::findDialog(gApp.mainWindow, nullptr)) {
            found_ = dialog;
            foundCaption_ = zd::windowText(dialog);
            // Give the dialog's own initialisation time to finish.
            Sleep(100);
            if (inspect_ && foundCaption_ == caption_)
                inspect_(dialog);
            // Whatever it is, close it, so the main thread gets back.
            PostMessageA(dialog, WM_COMMAND, foundCaption_ == caption_ ? closeWith_ : IDCANCEL, 0);
            return;
        }
        // Checked after the search, so even an immediate finish() allows one look.
        if (stop_)
            return;
        Sleep(10);
    }
}

void restoreDefaultLook()
{
    setDefaultFontDescription();
    recreateFont();
    gFont.textColor = RGB(0, 0, 0);
    gFont.backgroundColor = RGB(255, 255, 255);
    // The device context keeps its own text colour, so changing gFont alone would not reach it.
    SetTextColor(gFont.viewDc, gFont.textColor);
    relayout();
    InvalidateRect(gApp.view, nullptr, FALSE);
    pump();
}

} // namespace zw
