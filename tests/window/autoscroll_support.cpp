/*
 * Drives and observes auto-scroll tests of a Win32 program. A window procedure put in front of a
 * window's own one records chosen messages, together with the scroll state before and after each
 * was handled, while other helpers compare screen shots, build numbered text and send keys,
 * commands and clicks. Input helpers end by pumping messages, so their effects are in place when
 * they return. The test fixture resets the shared gAutoScroll and gViewport state around a test,
 * and waits for timer callbacks to finish before doing so at the end.
 */
#include "tests/window/autoscroll_support.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "autoscroll/speed_controls.h"
#include "base/app.h"
#include "res/resource.h"
#include "view/font.h"
#include "view/paint_guard.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace za {

namespace {

// The same property name serves every spy, so a window can carry one spy at a time.
const char kSpyProperty[] = "zorva.test.spy";
// How deep this thread is in spied windows' procedures.
int gSpyDepth = 0;

} // namespace

// The property goes in before the procedure is swapped: proc finds its spy through it, and would
// hand an early message to DefWindowProcA instead of the window's own procedure. The stored
// pointer also means the spy must stay at its address while installed.
MessageSpy::MessageSpy(HWND window, std::vector<UINT> messages, bool shootView)
    : window_(window), previous_(nullptr), messages_(std::move(messages)), shoot_(shootView)
{
    SetPropA(window_, kSpyProperty, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageSpy::proc)));
}

MessageSpy::~MessageSpy()
{
    // Undone in reverse order, so proc never runs on a live window that has already lost its
    // property.
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    RemovePropA(window_, kSpyProperty);
}

// Passes every message on and returns the real result, so the window behaves as without a spy. A
// record is stored after the handler returns; a wanted message sent from inside another's handler
// therefore comes earlier in the list.
LRESULT CALLBACK MessageSpy::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageSpy* spy = static_cast<MessageSpy*>(GetPropA(window, kSpyProperty));
    if (!spy) // the window's properties go with its destruction
        return DefWindowProcA(window, message, wParam, lParam);
    const bool wanted = std::find(spy->messages_.begin(), spy->messages_.end(), message) != spy->messages_.end();
    // InSendMessage stays true for all that runs inside a message from another thread. If that
    // thread sends A and A's handler sends B to a spied window, B arrives at depth 1 and is
    // rightly not marked as foreign.
    const bool outermost = gSpyDepth == 0;
    if (!wanted) {
        ++gSpyDepth;
        const LRESULT result = CallWindowProcA(spy->previous_, window, message, wParam, lParam);
        --gSpyDepth;
        return result;
    }
    Record r = {};
    r.message = message;
    r.wParam = wParam;
    r.fromOtherThread = outermost && InSendMessage() != FALSE;
    if (message == WM_SETTEXT && lParam)
        r.text = reinterpret_cast<const char*>(lParam);
    r.topLineBefore = gViewport.topLine;
    r.waveRowBefore = gAutoScroll.waveRow;
    r.waveNextLineBefore = gAutoScroll.waveNextLine;
    // The condition is asked before the handler runs, so it judges the state the message found,
    // not the one it left.
    const bool shoot = spy->shoot_ && (!spy->shootWhile || spy->shootWhile());
    ++gSpyDepth;
    const LRESULT result = CallWindowProcA(spy->previous_, window, message, wParam, lParam);
    --gSpyDepth;
    r.topLineAfter = gViewport.topLine;
    r.readingOffsetAfter = gViewport.readingOffset;
    if (shoot) {
        // Paints what the handler invalidated, so that the shot shows this message's effect and
        // not the previous picture.
        UpdateWindow(gApp.view);
        r.view = std::make_shared<zw::Shot>(gApp.view);
    }
    // Stored before the callback runs, so the callback already finds it through of and count.
    spy->records_.push_back(r);
    if (spy->onRecord)
        spy->onRecord(spy->records_.back());
    return result;
}

std::vector<MessageSpy::Record> MessageSpy::of(UINT message) const
{
    std::vector<Record> out;
    for (const Record& r : records_)
        if (r.message == message)
            out.push_back(r);
    return out;
}

size_t MessageSpy::count(UINT message) const
{
    return size_t(std::count_if(records_.begin(), records_.end(), [&](const Record& r) { return r.message == message; }));
}

size_t MessageSpy::countFromOtherThread(UINT message) const
{
    return size_t(std::count_if(records_.begin(), records_.end(),
                                [&](const Record& r) { return r.message == message && r.fromOtherThread; }));
}

namespace {

// Runs on the timer's thread; the user value carries the event handle.
void CALLBACK signalEvent(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    SetEvent(reinterpret_cast<HANDLE>(user));
}

} // namespace

// Queues a one-shot timer behind callbacks already under way and waits for it to fire. Messages
// are pumped meanwhile, so a callback that is blocked sending to this thread can finish.
bool timerThreadIdle(DWORD timeoutMs)
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const UINT id = timeSetEvent(1, 1, signalEvent, reinterpret_cast<DWORD_PTR>(done),
                                 TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
    // An id of 0 means no timer was made, so nothing would ever signal the event.
    if (!id) {
        CloseHandle(done);
        return false;
    }
    // The zero timeout makes this a poll: a blocking wait would stop the pumping.
    const bool ok = zw::pumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, timeoutMs);
    if (!ok) {
        timeKillEvent(id);
        // The callback may be on its way: let it find the event.
        WaitForSingleObject(done, 1000);
    }
    CloseHandle(done);
    // Handles what the last callbacks posted before the caller looks at any state.
    zw::pump();
    return ok;
}

// Like timerThreadIdle but without pumping: a callback waiting for this thread to answer a sent
// message cannot return, so the wait runs out and the result is false.
bool timerThreadFree(DWORD timeoutMs)
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const UINT id = timeSetEvent(1, 1, signalEvent, reinterpret_cast<DWORD_PTR>(done),
                                 TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
    const bool ok = id && WaitForSingleObject(done, timeoutMs) == WAIT_OBJECT_0;
    if (id && !ok) {
        // Killing the timer doesn't recall a callback already started, so the event stays open for
        // up to another second.
        timeKillEvent(id);
        WaitForSingleObject(done, 1000);
    }
    CloseHandle(done);
    return ok;
}

bool displayKeptOn()
{
    // The call answers with the state before it: ask, then put it back.
    const EXECUTION_STATE before = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(before);
    // Both flags must be set: 0x80000002 passes, while ES_CONTINUOUS alone, 0x80000000, does not.
    // The state belongs to the calling thread, so ask on the thread that made the request.
    const EXECUTION_STATE wanted = ES_CONTINUOUS | ES_DISPLAY_REQUIRED;
    return (before & wanted) == wanted;
}

// Compares the button's top left part with the bitmap resource, pixel by pixel, over the area both
// have.
testing::AssertionResult autoButtonShows(int bitmapId)
{
    HWND button = GetDlgItem(gApp.panel, IDC_TB_AUTOSCROLL);
    UpdateWindow(button);
    const zw::Shot shot(button);
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(gApp.instance, MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    if (!bitmap)
        return testing::AssertionFailure() << "bitmap " << bitmapId << " not loaded";
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    const int w = std::min<int>(info.bmWidth, shot.width());
    const int h = std::min<int>(info.bmHeight, shot.height());
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks for rows from the top down, matching the shot's y. At 32 bits a pixel
    // the rows need no padding, so y * width + x finds a pixel.
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(info.bmWidth) * size_t(info.bmHeight));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t px = pixels[size_t(y) * size_t(info.bmWidth) + size_t(x)];
            // The bitmap holds 0x00RRGGBB but a COLORREF is 0x00BBGGRR: 0x00FF8000 must become
            // 0x000080FF before the two can be compared.
            if (shot.at(x, y) != RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF))
                ++differing;
        }
    // With no common area the loops count no difference, which would otherwise pass as a match.
    if (w == 0 || h == 0)
        return testing::AssertionFailure() << "nothing to compare";
    if (differing)
        return testing::AssertionFailure() << differing << " of " << w * h << " pixels differ from picture "
                                           << bitmapId;
    return testing::AssertionSuccess();
}

zw::Shot repaintedView()
{
    InvalidateRect(gApp.view, nullptr, FALSE);
    UpdateWindow(gApp.view);
    zw::pump();
    return zw::Shot(gApp.view);
}

// Compares rows from top up to but not including bottom; a negative bottom means the full height.
// For a shot 300 high, top 20 and bottom -1 check rows 20 to 299. An empty range succeeds.
testing::AssertionResult samePixels(const zw::Shot& actual, const zw::Shot& expected, int top, int bottom)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return testing::AssertionFailure() << "sizes differ: " << actual.width() << "x" << actual.height() << " and "
                                           << expected.width() << "x" << expected.height();
    const int height = bottom < 0 ? actual.height() : std::min(bottom, actual.height());
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    int lastY = -1;
    for (int y = std::max(top, 0); y < height; ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.at(x, y) != expected.at(x, y)) {
                // The scan goes down row by row, so the first hit gives the topmost row and the
                // latest one the lowest.
                if (!differing) {
                    firstX = x;
                    firstY = y;
                }
                lastY = y;
                ++differing;
            }
    if (!differing)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ in rows " << firstY << " to " << lastY
                                       << "; first at (" << firstX << ", " << firstY << "): 0x" << std::hex
                                       << actual.at(firstX, firstY) << " instead of 0x"
                                       << expected.at(firstX, firstY);
}

testing::AssertionResult sameBand(const zw::Shot& a, int topA, const zw::Shot& b, int topB, int height, int left,
                                  int right)
{
    if (a.width() != b.width())
        return testing::AssertionFailure() << "widths differ";
    // Checked up front so the loops can't read outside either shot.
    if (topA < 0 || topB < 0 || topA + height > a.height() || topB + height > b.height())
        return testing::AssertionFailure() << "bands outside the shots";
    const int end = right < 0 ? a.width() : std::min(right, a.width());
    for (int dy = 0; dy < height; ++dy)
        for (int x = std::max(left, 0); x < end; ++x)
            if (a.at(x, topA + dy) != b.at(x, topB + dy))
                return testing::AssertionFailure() << "row " << topA + dy << " differs from row " << topB + dy
                                                   << " at x " << x;
    return testing::AssertionSuccess();
}

// Row y of the later shot must equal row y + pixels of the earlier one. With height 400 and a move
// of 16, rows 0 to 383 are matched with 16 to 399; the 16 rows at the bottom are new and not
// compared.
testing::AssertionResult movedUp(const zw::Shot& before, const zw::Shot& after, int pixels)
{
    // A move by the whole height would leave an empty band, which matches anything.
    if (pixels < 0 || pixels >= before.height())
        return testing::AssertionFailure() << "a move of " << pixels << " rows";
    return sameBand(after, 0, before, pixels, before.height() - pixels);
}

// The number makes each line different, so a shifted or missing line shows in a shot. Four digits
// keep the lines equally long up to 9999.
std::string shortLines(int first, int count)
{
    std::string text;
    char line[32];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, "Строка %04d\r\n", i);
        text += line;
    }
    return text;
}

BookFolder::BookFolder()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    char name[64];
    // The process id keeps test processes running side by side out of each other's folder.
    std::snprintf(name, sizeof name, "zorva-autoscroll-%lu", GetCurrentProcessId());
    dir_ = std::string(temp) + name;
    CreateDirectoryA(dir_.c_str(), nullptr);
}

BookFolder::~BookFolder()
{
    // RemoveDirectoryA takes only an empty folder, so the files go first.
    for (const std::string& file : files_)
        DeleteFileA(file.c_str());
    RemoveDirectoryA(dir_.c_str());
}

std::string BookFolder::write(const std::string& name, const std::string& bytes)
{
    const std::string path = dir_ + "\\" + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    files_.push_back(path);
    return path;
}

void openBookAt(const std::string& path)
{
    // Strictly less, to leave room for the closing zero. The call below needs its leading colons:
    // without them the C string would convert back to std::string and this function would call
    // itself.
    ASSERT_LT(path.size(), size_t(kPathBytes));
    ::openBookAt(path.c_str());
    zw::pump();
}

void insertKey()
{
    zw::pressKey(VK_INSERT);
}

void numpadZero()
{
    zw::pressKey(VK_NUMPAD0);
}

void menuCommand()
{
    // Posted, not sent, so the command arrives through the message loop that pump runs.
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_AUTOSCROLL, 0);
    zw::pump();
}

void viewMenuCommand()
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_POPUP_AUTOSCROLL, 0);
    zw::pump();
}

void changeFontHeight(LONG height)
{
    {
        // Lives to the end of the inner block, spanning the height change, the new font and the
        // layout; the repaint is asked for after it has gone.
        MainThreadPaintHold hold;
        gFont.description.lfHeight = height;
        recreateFont();
        relayout();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    zw::pump();
}

// Lines whose number divides by 3 are longer: unevenLines(1, 6) lengthens 3 and 6. The number
// decides, not the place in the text.
std::string unevenLines(int first, int count)
{
    std::string text;
    char line[64];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, i % 3 == 0 ? "Строка %04d и ещё несколько слов\r\n" : "Строка %04d\r\n", i);
        text += line;
    }
    return text;
}

void AutoScrollTest::SetUp()
{
    ASSERT_FALSE(gAutoScroll.autoScrollRunning);
    gAutoScroll.instantHalfShift = false;
    gAutoScroll.smoothLevel = 20;
    gAutoScroll.halfScreenLevel = 61;
    gAutoScroll.waveLevel = 61;
    useMode(ScrollMode::Smooth, 20);
    gViewport.firstLineY = kTopMargin;
}

void AutoScrollTest::TearDown()
{
    if (HasFailure()) {
        // The view as the test left it, to look at; in the temp folder.
        char path[MAX_PATH] = {};
        GetTempPathA(sizeof path, path);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("zorva-") + info->test_suite_name() + "-" + info->name() + ".ppm";
        // Names of parameterised tests contain slashes, which would act as folder separators in
        // the path.
        for (char& c : name)
            if (c == '/')
                c = '-';
        std::strcat(path, name.c_str());
        zw::Shot(gApp.view).save(path);
        std::printf("view saved to %s\n", path);
    }
    if (gAutoScroll.autoScrollRunning)
        clickAuto();
    // Waits until no tick can still change the state reset below. EXPECT lets the reset run even
    // after a timeout, so the next test starts from the usual values.
    EXPECT_TRUE(timerThreadIdle());
    gAutoScroll.instantHalfShift = false;
    gAutoScroll.smoothLevel = 20;
    gAutoScroll.halfScreenLevel = 61;
    gAutoScroll.waveLevel = 61;
    useMode(ScrollMode::Smooth, 20);
    gViewport.firstLineY = kTopMargin;
    InvalidateRect(gApp.view, nullptr, FALSE);
    zw::pump();
}

void AutoScrollTest::sizeView(int width, uint32_t rows, int extra)
{
    width_ = width;
    height_ = int(rows) * lineHeight() + extra;
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(width_, height_));
}

void AutoScrollTest::useMode(ScrollMode mode, uint32_t level)
{
    gAutoScroll.scrollMode = mode;
    // Narrowed to a byte, so level must stay within 0 to 255; 300 would become 44.
    rememberedLevel(mode) = uint8_t(level);
    applyModeToSlider();
}

// The button toggles, so callers that mean to stop check autoScrollRunning first.
void AutoScrollTest::clickAuto()
{
    SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
    zw::pump();
}

void AutoScrollTest::stopAndSettle()
{
    if (gAutoScroll.autoScrollRunning)
        clickAuto();
    ASSERT_TRUE(timerThreadIdle());
    // What the tick sent or posted on its way out.
    zw::pump();
}

int AutoScrollTest::lineHeight()
{
    return int(gViewport.lineHeight);
}

} // namespace za
