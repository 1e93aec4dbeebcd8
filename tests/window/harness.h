// One real main window of the program for the whole test run, and the
// means to drive it with real messages and read back what it shows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Rectangles compared and printed in the checks (found by argument lookup,
// so outside the test namespace).
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace zw {

// Creates the main window through the program's own start-up, and destroys
// it at the end through the program's own message loop.
class MainWindowEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

struct ScrollState {
    int min;
    int max;
    unsigned page;
    int pos;
};

// What the program showed when start-up had returned, before any test.
struct StartState {
    HWND focus;
    RECT window;
    std::string document;
    uint32_t lineCount;
    uint32_t visibleLines;
    uint32_t topLine;
    ScrollState scroll;
    std::string percent;
};
const StartState& startState();

// Processes what is queued the way the program's message loop does
// (accelerators, then the panel's dialog keys, then dispatch), paints
// included, until nothing is left.
void pump();

// Pumps as pump() does, sleeping until something arrives between rounds,
// until `done` holds or `timeoutMs` have passed; whether it held. For
// waiting on the auto-scroll timer, whose thread waits on this one.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Pumps for `ms` milliseconds.
void pumpFor(DWORD ms);

// Work for the end of the run: `before` runs just before the main window is
// destroyed, `after` once the program's loop has ended. Lets a test leave
// something running into the program's own shutdown.
void atClose(std::function<void()> before, std::function<void()> after);

// Runs the program's own message loop over what is queued now and returns
// the quit code it ends with (posted here with `code`).
int runProgramLoopOver(int code);

// Sizes the main window so that its client area is w x h.
void setMainClientSize(int w, int h);
// Sizes the main window so that the view's client area is w x h.
void setViewClientSize(int w, int h);
SIZE clientSize(HWND window);
// A window's rectangle in the client coordinates of `parent`.
RECT rectIn(HWND window, HWND parent);

// "Строка 0000\r\n" ... : n one-line paragraphs of 13 bytes each, so line
// i starts at 13 * i.
std::string numberedLines(int n);
constexpr uint32_t kNumberedLineBytes = 13;

// `count` paragraphs of `words` Russian words each, of mixed lengths, each
// paragraph ending in a full stop and CR LF: lines that wrap and justify.
std::string paragraphs(int count, int words);

// Makes `text` (Windows-1251) the displayed document, laid out by the
// program for the current view, with the top at line 0, the rest position
// at y 5 and, unless kept, an empty back stack; then paints it.
void showDocument(const std::string& text, bool keepBackStack = false);

// Posts a key press to the main window, as the program's loop gets it.
void pressKey(WPARAM vk);
// Sends a vertical scroll-bar notification from the scroll-bar control.
void scrollBar(WORD code);
// The scroll bar's track position is its position while no drag runs.
void dragThumbTo(int position);

ScrollState scrollState();
std::string percentText();

// Checks the top line, the scroll bar and the readout together.
void expectShown(uint32_t top, const char* percent);

// Ctrl, Shift and Alt as GetKeyState will report them to this thread.
void setModifiers(bool ctrl, bool shift, bool alt);

// Pixels of a window's client area, copied into memory.
class Shot {
public:
    explicit Shot(HWND window);
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF at(int x, int y) const;
    bool operator==(const Shot& other) const { return pixels_ == other.pixels_; }
    // The rightmost and leftmost columns in the band [top, bottom) whose
    // pixel differs from `background`; -1 when there is none.
    int inkRight(int top, int bottom, COLORREF background) const;
    int inkLeft(int top, int bottom, COLORREF background) const;
    // Whether every pixel of the rectangle is `colour`.
    bool all(int left, int top, int right, int bottom, COLORREF colour) const;
    bool any(int left, int top, int right, int bottom, COLORREF colour) const;
    void save(const char* path) const; // for looking at a failure

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_; // 0x00RRGGBB, top row first
};

// Waits on its own thread for a dialog of the given caption owned by the
// main window, lets `inspect` act on it, then posts `closeWith` to it.
class DialogWatcher {
public:
    DialogWatcher(const char* caption, int closeWith, std::function<void(HWND)> inspect = nullptr);
    ~DialogWatcher();
    // Joins the thread; the dialog it found, or 0.
    HWND finish();
    std::string caption() const { return foundCaption_; }

private:
    void run();
    std::string caption_;
    int closeWith_;
    std::function<void(HWND)> inspect_;
    std::atomic<bool> stop_{false};
    HWND found_ = nullptr;
    std::string foundCaption_;
    std::thread thread_;
};

// Puts the program's default font and colours back, the way start-up made
// them, after a test changed them through a dialog.
void restoreDefaultLook();

} // namespace zw
