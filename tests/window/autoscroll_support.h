// What the auto-scroll window tests share: a fixture that leaves the
// program stopped in Smooth at the top speed, a spy on the messages a
// window receives, the timer thread's barrier, and pixel comparisons.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "shell/book.h"
#include "tests/window/harness.h"

namespace za {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Long enough for the slowest wait of these tests (a half-screen cycle is
// 3 s away from a start and lasts 2.3 s); only a hang reaches it.
constexpr DWORD kPatience = 20000;

// Records the messages of interest that a window of this thread receives,
// by subclassing it for the object's life. Each record tells whether the
// message came straight from another thread (the timer's) and, when asked,
// the view as it looks once the message has been handled and painted.
// A message the main thread sends itself while it handles one from the
// timer inherits InSendMessage(); so messages nested in any spied window's
// message count as this thread's: spy on the main window too when the
// origin of a child's messages matters.
class MessageSpy {
public:
    struct Record {
        UINT message;
        WPARAM wParam;
        bool fromOtherThread;
        std::string text; // WM_SETTEXT only
        uint32_t topLineBefore;
        uint32_t waveRowBefore;
        uint32_t waveNextLineBefore;
        uint32_t topLineAfter;
        uint32_t readingOffsetAfter;
        std::shared_ptr<zw::Shot> view; // after, when shots are asked for
    };

    MessageSpy(HWND window, std::vector<UINT> messages, bool shootView = false);
    // Shots only while this holds, asked before the message is handled:
    // the shot paints the view, which may change what follows.
    std::function<bool()> shootWhile;
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

    const std::vector<Record>& records() const { return records_; }
    std::vector<Record> of(UINT message) const;
    size_t count(UINT message) const;
    size_t countFromOtherThread(UINT message) const;
    // Runs on this thread right after a recorded message was handled.
    std::function<void(const Record&)> onRecord;

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_;
    WNDPROC previous_;
    std::vector<UINT> messages_;
    bool shoot_;
    std::vector<Record> records_;
};

// Waits, pumping, until the multimedia timer's thread has finished the tick
// it may be running (a half-screen cycle included): a one-shot timer's
// callback comes on the same thread, after it.
bool timerThreadIdle(DWORD timeoutMs = kPatience);

// The same without pumping, for when no window is left to serve.
bool timerThreadFree(DWORD timeoutMs);

// Whether the display is asked to stay on, as this (the main) thread sees it.
bool displayKeptOn();

// Whether the AUTO button shows the given picture (IDB_AUTO_...).
testing::AssertionResult autoButtonShows(int bitmapId);

// The view painted whole from the current state, as a shot.
zw::Shot repaintedView();

// Every pixel of the two shots, with the first difference when they differ.
// Rows [top, bottom) of them (bottom -1: to the end).
testing::AssertionResult samePixels(const zw::Shot& actual, const zw::Shot& expected, int top = 0, int bottom = -1);
// `after` is `before` moved up by `pixels` rows, where both show the page.
testing::AssertionResult movedUp(const zw::Shot& before, const zw::Shot& after, int pixels);
// Two horizontal bands, [topA, topA + height) of a and [topB, ...) of b,
// over the columns [left, right) (right -1: the whole width).
testing::AssertionResult sameBand(const zw::Shot& a, int topA, const zw::Shot& b, int topB, int height,
                                  int left = 0, int right = -1);

// `count` distinct one-line paragraphs "Строка NNNN", from `first`.
std::string shortLines(int first, int count);
// The same, every third one (from line 0) longer by a few words: a short
// line written over a long one shows whether the row was wiped first.
std::string unevenLines(int first, int count);

// A folder of its own under the temp path, removed with its files.
class BookFolder {
public:
    BookFolder();
    ~BookFolder();
    BookFolder(const BookFolder&) = delete;
    BookFolder& operator=(const BookFolder&) = delete;
    // Writes `bytes` as `name` and returns its full path.
    std::string write(const std::string& name, const std::string& bytes);

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// Opens a book the way a recent-file command does: the path, no dialog.
void openBookAt(const std::string& path);

// The font command's steps after its dialog, for a font `height` high
// (LOGFONT lfHeight); leaves the font in place for the next test to put
// back with zw::restoreDefaultLook() once auto-scroll is stopped.
void changeFontHeight(LONG height);

// The ways to start and stop auto-scroll besides the AUTO button: its keys,
// the Service menu's command and the view menu's.
void insertKey();
void numpadZero();
void menuCommand();
void viewMenuCommand();

// The program stopped in Smooth at level 20, the options and remembered
// levels as at a first start; the view `width` wide and `rows` lines high
// plus `extra` pixels.
class AutoScrollTest : public testing::Test {
public:
    // The mode and its level, as the settings dialog and the slider leave them.
    static void useMode(ScrollMode mode, uint32_t level);
    static void clickAuto();
    // Stops through the AUTO button and waits for the timer thread.
    static void stopAndSettle();
    static bool running() { return gAutoScroll.autoScrollRunning; }
    static int lineHeight();

protected:
    void SetUp() override;
    void TearDown() override;

    void sizeView(int width, uint32_t rows, int extra);
    int width_ = 0;
    int height_ = 0;
};

} // namespace za
