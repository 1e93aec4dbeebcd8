// Driving the program's modal dialogs and message boxes from a second
// thread while the main thread sits in their modal loops, and reading
// back what they show.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zd {

// A visible dialog-class window (#32770) of this process owned by `owner`
// whose caption is `caption` (any caption when null), or 0.
HWND findDialog(HWND owner, const char* caption);
// The same, waited for up to `timeoutMs`; for use off the main thread.
HWND waitForDialog(HWND owner, const char* caption, DWORD timeoutMs);
// Waits off the main thread until `window` is destroyed.
bool waitGone(HWND window, DWORD timeoutMs);

// A window's text read with the wide call, and in Windows-1251 for the
// checks written with the program's Russian strings, whatever the locale.
std::wstring wideWindowText(HWND window);
std::string windowText(HWND window);
std::string cp1251Of(const std::wstring& text);
// The window that has the keyboard focus on the main window's thread.
HWND mainThreadFocus();

// Ways a user closes a dialog without its own buttons: the Esc key, which
// goes to the control with the focus, and the caption's close box.
void pressEscape(HWND dialog);
void clickCloseBox(HWND dialog);

// Picks the entry of a dialog's combo box whose text is `text`, and tells
// the dialog as a user's choice would; false when there is no such entry.
bool chooseInCombo(HWND dialog, int comboId, const char* text);

// What a message box shows: its caption, owner, text and icon, and where.
struct Box {
    HWND window = nullptr;
    RECT rect = {};
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    HICON icon = nullptr;
    int buttons = 0;
};
Box readBox(HWND box);
// Whether `inner` has its centre on that of `outer`, give or take the
// pixel that an odd difference of sizes leaves.
bool centredOn(const RECT& inner, const RECT& outer);

// Runs `drive` on its own thread on the first dialog owned by the main
// window that shows up (the program's dialogs are owned by the view, which
// makes the main window their owner). `drive` is expected to close it; a
// dialog it leaves open, or one with another caption, is cancelled so the
// main thread always gets back. Gives up at finish(), or after `timeoutMs`
// if none came, closing then any dialog of this process that another owner
// holds; results are read after finish().
class Driver {
public:
    Driver(const char* caption, std::function<void(HWND)> drive, DWORD timeoutMs = 5000);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    // Joins the thread; the dialog that was driven, or 0.
    HWND finish();
    std::string caption() const { return foundCaption_; }
    // Whether the main window was disabled while the dialog was up.
    bool ownerDisabled() const { return ownerDisabled_; }
    // The caption of a dialog of another owner closed after the time-out.
    std::string strayCaption() const { return strayCaption_; }

private:
    void run();
    std::string caption_;
    std::function<void(HWND)> drive_;
    DWORD timeoutMs_;
    HWND found_ = nullptr;
    std::string foundCaption_;
    std::string strayCaption_;
    bool ownerDisabled_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// How many dialogs and message boxes (class #32770) of this process a
// command brings up. Once the first is up, `whileUp` runs on the tally's
// thread; then a message is posted to the main window, and once it has
// been handled, so has all that was posted before it: the dialogs there at
// that moment are counted and cancelled. Any that comes later is cancelled
// and counted too, until finish().
class DialogTally {
public:
    explicit DialogTally(std::function<void()> whileUp = nullptr, DWORD timeoutMs = 5000);
    ~DialogTally();
    DialogTally(const DialogTally&) = delete;
    DialogTally& operator=(const DialogTally&) = delete;
    void finish();
    // Dialogs there once what was posted before the marker had run.
    int atMarker() const { return atMarker_; }
    // Every dialog seen, the first one included.
    int total() const { return total_; }
    std::string firstCaption() const { return firstCaption_; }

private:
    void run();
    std::function<void()> whileUp_;
    DWORD timeoutMs_;
    UINT marker_;
    std::atomic<int> markersHandled_{0};
    WNDPROC previous_ = nullptr;
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int atMarker_ = 0;
    int total_ = 0;
    std::string firstCaption_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The view's paints, each with whether its update region covered the whole
// client area before the program painted it. Subclasses the view for the
// object's life.
class PaintSpy {
public:
    PaintSpy();
    ~PaintSpy();
    PaintSpy(const PaintSpy&) = delete;
    PaintSpy& operator=(const PaintSpy&) = delete;
    int paints() const { return paints_; }
    int wholePaints() const { return wholePaints_; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC previous_ = nullptr;
    int paints_ = 0;
    int wholePaints_ = 0;
};

// How many times `message` reached `window`, from this or another thread.
// Subclasses the window for the object's life; one at a time.
class MessageCounter {
public:
    MessageCounter(HWND window, UINT message);
    ~MessageCounter();
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;
    int count() const { return count_; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_;
    UINT message_;
    WNDPROC previous_ = nullptr;
    std::atomic<int> count_{0};
};

// Holds up the thread of `window` for `ms` each time `message` reaches it,
// as a busy machine might. Subclasses the window for the object's life.
class Stall {
public:
    Stall(HWND window, UINT message, DWORD ms);
    ~Stall();
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;
    int stalls() const { return stalls_; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_;
    UINT message_;
    DWORD ms_;
    WNDPROC previous_ = nullptr;
    int stalls_ = 0;
};

// An icon drawn at `size` x `size` over white, as 0x00RRGGBB pixels.
std::vector<uint32_t> iconPixels(HICON icon, int size);

} // namespace zd
