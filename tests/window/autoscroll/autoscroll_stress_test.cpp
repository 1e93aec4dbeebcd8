// Auto-scroll at the top speed of each mode while the reader resizes the
// window, opens and re-encodes books, changes the font and repaints: a
// bounded run that must neither hang nor crash and must leave the reading
// position on a line of the layout. And the close of the program while a
// half-screen cycle is under way on the timer thread.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/speed_levels.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

constexpr int kPhaseRounds = 12;
// Only a stuck run comes near this.
constexpr DWORD kRunLimitMs = 90000;
// Beyond this the main thread is taken as stuck: the process ends with a
// message instead of waiting for the test runner's own timeout.
constexpr DWORD kWatchdogMs = 120000;

bool onLineStart(uint32_t offset)
{
    const uint32_t count = lineCount(gLineTable);
    for (uint32_t line = 0; line < count; ++line)
        if (lineStart(gLineTable, line) == offset)
            return true;
    return false;
}

// Waits on the main thread inside one of its handlers, serving only what
// other threads send it (the step waits on those), until `done` holds.
bool serveSentUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD begun = GetTickCount();
    while (!done()) {
        if (GetTickCount() - begun >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return true;
}

std::string sentenceLines(const char* word, int n)
{
    std::string text;
    char line[40];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%s %04d.\r\n", word, i);
        text += line;
    }
    return text;
}

class Watchdog {
public:
    explicit Watchdog(const char* what)
        : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), thread_([this, what] {
              if (WaitForSingleObject(done_, kWatchdogMs) == WAIT_TIMEOUT) {
                  std::printf("%s has not ended in %lu s: taken as a deadlock\n", what, kWatchdogMs / 1000);
                  std::fflush(stdout);
                  TerminateProcess(GetCurrentProcess(), 3);
              }
          })
    {
    }
    ~Watchdog()
    {
        SetEvent(done_);
        thread_.join();
        CloseHandle(done_);
    }

private:
    HANDLE done_;
    std::thread thread_;
};

class AutoScrollStress : public AutoScrollTest {
protected:
    void TearDown() override
    {
        AutoScrollTest::TearDown();
        zb::forgetBooks();
        zw::restoreDefaultLook();
    }
};

// The settings dialog's part of a mode change, at that mode's top speed.
void switchModeWhileRunning(ScrollMode mode)
{
    rememberedLevel(gAutoScroll.scrollMode) = uint8_t(gAutoScroll.speedLevel.load());
    rememberedLevel(mode) = uint8_t(topLevel(mode));
    gAutoScroll.scrollMode = mode;
    applyModeChange();
}

void command(WORD id)
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
    zw::pump();
}

TEST_F(AutoScrollStress, SurvivesResizesBooksFontsAndRepaintsAtTopSpeed)
{
    Watchdog watchdog("the auto-scroll stress run");
    za::BookFolder folder;
    const std::string books[2] = {folder.write("stress-a.txt", zw::paragraphs(60, 24)),
                                  folder.write("stress-b.txt", sentenceLines("Глава", 150))};
    const SIZE sizes[4] = {{520, 330}, {700, 420}, {430, 250}, {610, 300}};
    const LONG fonts[4] = {-14, -22, -18, 0};
    const WORD encodings[3] = {IDM_ENC_ASCII, IDM_ENC_KOI8R, IDM_ENC_ANSI};
    const ScrollMode modes[3] = {ScrollMode::Smooth, ScrollMode::HalfScreen, ScrollMode::Wave};

    ASSERT_NO_FATAL_FAILURE(za::openBookAt(books[0]));
    ASSERT_TRUE(gBook.bookLoaded);
    za::MessageSpy spy(gApp.mainWindow, {UM_SYNCVIEW, UM_HALFSHIFT, UM_WAVELINE});
    clickAuto();
    ASSERT_TRUE(running());
    const DWORD begun = GetTickCount();
    int rounds = 0;
    int restarts = 0;
    // Smooth first; HalfScreen until a cycle has shifted the page (its
    // first frame comes 3 s after the change), however long a busy machine
    // takes for it; Wave last. The phases go by what happened, not by time.
    size_t phase = 0;
    int phaseRounds = 0;
    for (;; ++rounds, ++phaseRounds) {
        SCOPED_TRACE("round " + std::to_string(rounds));
        const bool shifted = spy.countFromOtherThread(UM_HALFSHIFT) > 0;
        if ((phase == 0 && phaseRounds >= kPhaseRounds) || (phase == 1 && shifted && phaseRounds >= kPhaseRounds)) {
            switchModeWhileRunning(modes[++phase]);
            phaseRounds = 0;
        }
        if (phase == 2 && phaseRounds >= kPhaseRounds)
            break;
        ASSERT_LT(GetTickCount() - begun, kRunLimitMs) << "still in phase " << phase << " after " << rounds << " rounds";
        if (!running()) {
            // The end of a book stops it; the reader starts it again.
            zw::pressKey(VK_INSERT);
            ++restarts;
        }
        switch (rounds % 7) {
        case 0:
            zw::setMainClientSize(sizes[rounds % 4].cx, sizes[rounds % 4].cy);
            break;
        // An open or a re-encode, like a stop and a start, puts the next
        // half-screen cycle a whole period off: not in HalfScreen.
        case 1:
            if (phase != 1)
                za::openBookAt(books[rounds % 2]);
            break;
        case 2:
            if (phase != 1)
                command(encodings[rounds % 3]);
            break;
        case 3:
            za::changeFontHeight(fonts[rounds % 4]);
            break;
        case 4:
            InvalidateRect(gApp.view, nullptr, FALSE);
            UpdateWindow(gApp.view);
            break;
        case 5:
            // In HalfScreen the end of a book would stop the run, and the
            // start after it puts the next cycle a whole period off.
            zw::pressKey(rounds % 2 && phase != 1 ? VK_NEXT : VK_HOME);
            zw::pressKey(VK_DOWN);
            break;
        default:
            // A stop and a start (not in HalfScreen: it would put the
            // next cycle 3 s off again).
            if (phase != 1) {
                zw::pressKey(VK_INSERT);
                zw::pressKey(VK_INSERT);
            }
            break;
        }
        zw::pumpFor(120 + DWORD(rounds % 3) * 60);
        ASSERT_NE(gLineTable.cells, nullptr);
        EXPECT_LE(gViewport.readingOffset.load(), gDocument.length);
        EXPECT_TRUE(onLineStart(gViewport.readingOffset))
            << "reading offset " << gViewport.readingOffset.load() << " is no line start";
    }
    std::printf("%d rounds in %lu ms, %d restarts after the end of a book; %u smooth lines, %u half-screen "
                "shifts, %u wave rows from the timer\n",
                rounds, GetTickCount() - begun, restarts, unsigned(spy.countFromOtherThread(UM_SYNCVIEW)),
                unsigned(spy.countFromOtherThread(UM_HALFSHIFT)), unsigned(spy.countFromOtherThread(UM_WAVELINE)));
    // Every mode did its work meanwhile.
    EXPECT_GT(spy.countFromOtherThread(UM_HALFSHIFT), 0u);
    EXPECT_GT(spy.countFromOtherThread(UM_WAVELINE), 0u);

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    EXPECT_FALSE(running());
    EXPECT_TRUE(onLineStart(gViewport.readingOffset));
    // Still in working order: a start moves the page, a stop stops it.
    useMode(ScrollMode::Smooth, 20);
    zw::showDocument(za::shortLines(0, 200));
    clickAuto();
    EXPECT_TRUE(zw::pumpUntil([] { return gViewport.topLine >= 1; }, za::kPatience));
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
}

class SmoothRace : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sizeView(400, 8, 7));
    }
};

// Page Down at the moment the smooth step has read the top line it is about
// to move on: neither may write back a top line read before the other moved
// it. Every Page Down moves a page, every line the step moved counts once.
TEST_F(SmoothRace, PageDownsWhileTheStepMovesTheTopLineOnAreAllKept)
{
    zw::showDocument(za::shortLines(0, 1500));
    const uint32_t page = pageLines() - 1;
    za::MessageSpy spy(gApp.mainWindow, {UM_SYNCVIEW});
    zr::PauseAt pause(TestHook::SmoothLineAdvance, 30);
    clickAuto();
    ASSERT_TRUE(running());
    constexpr uint32_t kPageDowns = 20;
    for (uint32_t k = 0; k < kPageDowns; ++k) {
        const uint32_t seen = zr::passes(TestHook::SmoothLineAdvance);
        ASSERT_TRUE(zw::pumpUntil([&] { return zr::passes(TestHook::SmoothLineAdvance) > seen; }, za::kPatience));
        zw::pressKey(VK_NEXT);
    }
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    // All of them: those served while a Page Down waited count as nested in it.
    const uint32_t lines = uint32_t(spy.count(UM_SYNCVIEW));
    EXPECT_EQ(gViewport.topLine.load(), kPageDowns * page + lines)
        << kPageDowns << " Page Downs of " << page << " lines and " << lines << " lines of the step";
}

// Paints of the view asked for again and again while the smooth step runs
// at its top speed: one that comes while the step draws is put off, and
// must leave the view's own device context, through which the step draws
// its bottom row, as it is: a paint begun on it clips the step's row away.
TEST_F(SmoothRace, PaintsPutOffWhileTheStepDrawsLeaveItsDeviceContextAlone)
{
    zw::showDocument(za::shortLines(0, 1500));
    std::atomic<int> rows{0};
    std::atomic<int> clipped{0};
    RECT clipSeen = {};
    const int height = height_;
    zr::LookAt look(TestHook::SmoothRowDrawn, [&] {
        RECT box = {};
        const int kind = GetClipBox(gFont.viewDc, &box);
        ++rows;
        if (kind == ERROR || kind == NULLREGION || box.top > height - 1 || box.bottom < height) {
            clipSeen = box;
            ++clipped;
        }
    });
    clickAuto();
    ASSERT_TRUE(running());
    const uint32_t first = zr::passes(TestHook::PaintPutOff);
    const DWORD begun = GetTickCount();
    while (zr::passes(TestHook::PaintPutOff) - first < 200 && GetTickCount() - begun < 3000) {
        InvalidateRect(gApp.view, nullptr, FALSE);
        UpdateWindow(gApp.view);
        zw::pump();
    }
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    const uint32_t putOff = zr::passes(TestHook::PaintPutOff) - first;
    std::printf("%u paints put off, %d bottom rows drawn\n", putOff, rows.load());
    EXPECT_GT(putOff, 0u) << "no paint came while the step drew";
    EXPECT_EQ(clipped, 0) << "the step drew its bottom row clipped to " << clipSeen.left << "," << clipSeen.top
                          << "-" << clipSeen.right << "," << clipSeen.bottom;
}

// A paint still owed to part of the view when steps come, as a resize or a
// window moved away leaves one: the steps wait for it instead of ending the
// run, and once it is painted the page moves on and shows what a full
// repaint shows.
TEST_F(SmoothRace, StepsWhileAPaintIsOwedToPartOfTheViewWaitForIt)
{
    zw::showDocument(za::shortLines(0, 1500));
    clickAuto();
    ASSERT_TRUE(running());
    RECT client = {};
    GetClientRect(gApp.view, &client);
    const LONG w = client.right, h = client.bottom;
    const RECT owed[] = {{0, 0, w, 10}, {0, h / 2, w, h / 2 + 5}, {0, 0, w / 3, h}};
    for (const RECT& area : owed) {
        SCOPED_TRACE("owed " + std::to_string(area.left) + "," + std::to_string(area.top) + "-" +
                     std::to_string(area.right) + "," + std::to_string(area.bottom));
        InvalidateRect(gApp.view, &area, FALSE);
        // Sent messages only: the paint stays owed while the steps come.
        const uint32_t left = zr::passes(TestHook::SmoothStepLeft);
        EXPECT_TRUE(serveSentUntil([&] { return zr::passes(TestHook::SmoothStepLeft) - left >= 3 || !running(); },
                                   za::kPatience));
        ASSERT_TRUE(running()) << "a step ended the run";
        const uint32_t drawn = zr::passes(TestHook::SmoothRowDrawn);
        ASSERT_TRUE(zw::pumpUntil([&] { return zr::passes(TestHook::SmoothRowDrawn) > drawn; }, za::kPatience))
            << "the page did not move on once painted";
        ASSERT_TRUE(running());
    }
    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    EXPECT_TRUE(za::samePixels(zw::Shot(gApp.view), za::repaintedView()));
}

UINT gTimerAtClose = 0;
// Watches the main window through its destruction.
std::unique_ptr<za::MessageSpy> gCloseSpy;

// The harness closes the main window once, after the last test. Just
// before, a half-screen cycle is started and caught with its frame up: the
// tick then sleeps on the timer thread and will send the main window its
// shift and its erase while the window is being destroyed.
TEST(AutoScrollClose, WhileAHalfScreenCycleIsUnderWayEndsCleanly)
{
    zw::atClose(
        [] {
            ASSERT_FALSE(gAutoScroll.autoScrollRunning);
            ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(400, 9 * int(gViewport.lineHeight) + 7));
            AutoScrollTest::useMode(ScrollMode::HalfScreen, 61);
            zw::showDocument(za::shortLines(0, 100));
            AutoScrollTest::clickAuto();
            ASSERT_TRUE(gAutoScroll.autoScrollRunning);
            EXPECT_TRUE(zw::pumpUntil(
                [] {
                    const zw::Shot view(gApp.view);
                    return view.any(0, 0, view.width(), view.height(), za::kRed);
                },
                za::kPatience))
                << "no frame came up";
            gTimerAtClose = gAutoScroll.timerId;
            EXPECT_TRUE(gAutoScroll.autoScrollRunning);
            gCloseSpy = std::make_unique<za::MessageSpy>(gApp.mainWindow, std::vector<UINT>{UM_FRAMEHIDE});
        },
        [] {
            // The close waited for the cycle, serving its messages: its
            // final erase reached the window before the window went. (It
            // comes inside WM_DESTROY, so it does not count as a message
            // straight from the timer thread; nothing else sends it then.)
            ASSERT_TRUE(gCloseSpy);
            EXPECT_EQ(gCloseSpy->count(UM_FRAMEHIDE), 1u);
            gCloseSpy.reset();
            EXPECT_FALSE(gAutoScroll.autoScrollRunning);
            // The program killed its timer: the system no longer knows it.
            EXPECT_EQ(timeKillEvent(gTimerAtClose), UINT(TIMERR_NOCANDO));
            // And no tick is left on the timer thread: a new timer fires.
            EXPECT_TRUE(za::timerThreadFree(5000));
        });
    // Here only the close is arranged; its checks run at the end of the run.
    EXPECT_FALSE(gAutoScroll.autoScrollRunning);
}

} // namespace
