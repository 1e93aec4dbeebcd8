// The roads that move the reading line far (Go to, Back, Find, F3, the page
// keys) as one jump: the page starts at its line's top after a smooth scroll
// stopped in mid-line, Back lands on the same text after a new layout, the
// dialogs pause a running scroll and a match found stops it, starting
// auto-scroll drops the match, and every road to the find dialog opens it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "autoscroll/autoscroll_state.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/find.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

using za::AutoScrollTest;

const char kFindCaption[] = "Поиск";
const char kGoToCaption[] = "Переход по тексту";
// SetUp sizes the view for this many whole rows and then asserts it, so a test can rely on ten
// visible lines whatever the font's line height is.
constexpr uint32_t kRows = 10;

// 300 lines of 13 bytes; "Ёжик" begins lines 40, 120 and 200.
std::string hedgehogLines()
{
    std::string book = zw::numberedLines(300);
    for (int line : {40, 120, 200})
        book.replace(size_t(line) * zw::kNumberedLineBytes, 11, "Ёжик 000000");
    return book;
}

// A byte offset, not a row. It agrees with the book while every line keeps its 13 bytes, which the
// equal-length replacement in hedgehogLines preserves.
constexpr uint32_t startOfLine(int line) { return uint32_t(line) * zw::kNumberedLineBytes; }

void withModifiers(bool ctrl, bool shift, WPARAM key)
{
    zw::setModifiers(ctrl, shift, false);
    zw::pressKey(key);
    // The modifiers are let go again at once, or the next plain key of the test would be taken
    // together with Ctrl or Shift.
    zw::setModifiers(false, false, false);
}

// Types the text into the find dialog and presses Find.
void answerFind(HWND dialog, const char* text)
{
    HWND box = GetDlgItem(dialog, IDC_FIND_TEXT);
    // Whatever the dialog put into the box is selected and cleared first, so the search runs on
    // exactly the given text and not on a mixture of old and new.
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageA(box, WM_CLEAR, 0, 0);
    zb::typeInto(box, text);
    // Posted, not sent: a sent message would hold this function until the dialog had handled the
    // button, search included. The wait after it is what tells that the dialog has closed.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    zb::waitGone(dialog);
}

void rememberSearch(const char* text)
{
    // Fills gFind as a finished search would, so F3 has a text to look for and needs no dialog.
    // The text must fit gFind.text together with its terminating null.
    std::strcpy(gFind.text, text);
    // The tests search for "ёжик" while the book has "Ёжик", so a match depends on case being
    // ignored.
    gFind.matchCase = false;
    gFind.haveText = true;
}

class Jump : public AutoScrollTest {
protected:
    void SetUp() override
    {
        AutoScrollTest::SetUp();
        gFind = {};
        // The size is set before the document is shown, and the assertion on visibleLines below
        // checks the outcome of both. The 7 spare pixels make the view a little higher than its
        // ten rows.
        ASSERT_NO_FATAL_FAILURE(sizeView(400, kRows, 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(hedgehogLines()));
        ASSERT_EQ(gViewport.visibleLines.load(), kRows);
    }
    void TearDown() override
    {
        // The scroll is ended before gFind is cleared, so that no step of a run is still under way
        // while the shared state is reset for the next test.
        stopAndSettle();
        gFind = {};
        // A search may have left this timer running on the main window, which outlives the test.
        // Killing it keeps it from firing in a later one; if it isn't set, the call merely returns
        // zero.
        KillTimer(gApp.mainWindow, kFindNoticeTimer);
        AutoScrollTest::TearDown();
    }

    // Runs the smooth scroll and stops it with the top line cut, somewhere
    // in its middle; the pixel offset it stopped at.
    int stopInMidLine()
    {
        // Stopping takes a moment, so the page may be a little past the offset waited for. With a
        // line height of 16 this is -10, and a stop anywhere from -9 to -2 is accepted.
        const int lowest = 6 - lineHeight();
        for (int attempt = 0; attempt < 10; ++attempt) {
            clickAuto();
            EXPECT_TRUE(zw::pumpUntil(
                [] { return gViewport.topLine >= 1 && gViewport.firstLineY <= -2 && gViewport.firstLineY >= -8; }, za::kPatience));
            stopAndSettle();
            // Read again after the scroll has settled, because the value the wait saw may be out
            // of date. A page that has run too far is started again from where it stands, up to
            // ten times.
            const int y = gViewport.firstLineY;
            if (gViewport.topLine >= 1 && y <= -2 && y > lowest)
                return y;
        }
        ADD_FAILURE() << "the smooth scroll never stopped in mid-line";
        // ADD_FAILURE doesn't leave the function, so a value is still needed. The top margin isn't
        // negative, so the caller's ASSERT_LT(stoppedAt, 0) ends the test there.
        return kTopMargin;
    }
};

struct Road {
    const char* name;
    // Runs before the smooth scroll and before the Back depth is noted; go runs after both.
    // Anything a road needs beforehand belongs here, so that it isn't counted as the road's own
    // effect.
    void (*prepare)();
    void (*go)();
    bool pushes; // a Back entry of the page left
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

void nothing() {}
// Gives Page Up room to move above the page, and gives Back an entry to take.
void pageDownFirst() { zw::pressKey(VK_NEXT); }
void knowTheHedgehog() { rememberSearch("ёжик"); }

const Road kRoads[] = {
    {"PageDown", nothing, [] { zw::pressKey(VK_NEXT); }, true},
    {"PageUp", pageDownFirst, [] { zw::pressKey(VK_PRIOR); }, true},
    {"Home", nothing, [] { zw::pressKey(VK_HOME); }, true},
    {"End", nothing, [] { zw::pressKey(VK_END); }, true},
    {"GoTo",
     nothing,
     [] {
         // The watcher has to exist before the command is given, since the dialog is answered from
         // its callback while the command is still being carried out. A finish of 1 means the
         // dialog came up once.
         zb::Watcher watcher(kGoToCaption, [](HWND dialog) {
             zb::typeInto(GetDlgItem(dialog, IDC_GOTO_PERCENT), "50");
             PostMessageA(dialog, WM_COMMAND, IDOK, 0);
             zb::waitGone(dialog);
         });
         zb::command(IDM_GOTO);
         EXPECT_EQ(watcher.finish(), 1);
     },
     true},
    {"Back", pageDownFirst, [] { withModifiers(true, false, 'Z'); }, false},
    {"FindDialog",
     nothing,
     [] {
         zb::Watcher watcher(kFindCaption, [](HWND dialog) { answerFind(dialog, "ёжик"); });
         withModifiers(true, false, 'F');
         EXPECT_EQ(watcher.finish(), 1);
     },
     true},
    {"F3", knowTheHedgehog, [] { zw::pressKey(VK_F3); }, true},
    {"ShiftF3", knowTheHedgehog, [] { withModifiers(false, true, VK_F3); }, true},
};

class JumpRoads : public Jump, public testing::WithParamInterface<Road> {};

TEST_P(JumpRoads, StartTheNewPageAtItsLineTopAfterASmoothScrollStoppedInMidLine)
{
    const Road& road = GetParam();
    road.prepare();
    zw::pump();
    // Taken after prepare, so the check below sees the road's entry alone. From a depth of 1, a
    // road that pushes must end at 2 and Back at 0. Depth is unsigned, so Back needs the entry
    // that pageDownFirst leaves.
    const uint32_t depth = gBackStack.depth;
    const int stoppedAt = stopInMidLine();
    ASSERT_LT(stoppedAt, 0);
    // The smooth scroll has itself moved the top line to 1 or beyond, so the comparison starts
    // from the place where it stopped, not from the top of the book.
    const uint32_t before = gViewport.topLine;
    road.go();
    zw::pump();
    EXPECT_NE(gViewport.topLine.load(), before) << "the road moved the page";
    EXPECT_EQ(gViewport.firstLineY.load(), kTopMargin) << "stopped at " << stoppedAt;
    EXPECT_EQ(gBackStack.depth, road.pushes ? depth + 1 : depth - 1);
    const zw::Shot shot(gApp.view);
    // The row cut by the smooth scroll reached up into this strip. A jump that set the numbers
    // right but didn't repaint the margin would leave pieces of letters here.
    EXPECT_TRUE(shot.all(0, 0, shot.width(), kTopMargin, gFont.backgroundColor)) << "the top margin is empty";
    EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, gViewport.topLine));
}

INSTANTIATE_TEST_SUITE_P(Roads, JumpRoads, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* name;
    ScrollMode mode;
    uint32_t level;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class StartDropsTheMatch : public Jump, public testing::WithParamInterface<ModeCase> {};

// The steps draw the rows without the highlight, so a run never starts
// with one on the page.
TEST_P(StartDropsTheMatch, StartingAutoScrollDropsTheMatchAndItsHighlight)
{
    const ModeCase& c = GetParam();
    useMode(c.mode, c.level);
    rememberSearch("ёжик");
    zw::pressKey(VK_F3);
    ASSERT_TRUE(gFind.haveMatch);
    ASSERT_EQ(gViewport.topLine.load(), 40u);
    // Bands one line high over the match's columns that are mostly the
    // text colour: the highlight, wherever the page has moved it.
    const uint8_t* bytes = gDocument.bytes + gFind.matchStart;
    // The text starts at x 5, and the widths of the match's bytes are added to that: four letters
    // of 8 pixels give 37. It is worked out before the start, while gFind still holds the match.
    int right = 5;
    for (uint32_t k = 0; k < gFind.matchLength; ++k)
        right += int(gCharWidths.width[bytes[k]]);
    const int lh = lineHeight();
    // A window one line high slides down pixel by pixel and counts when over half of it has the
    // text colour: more than 256 of 512 pixels for 32 by 16. Letters alone cover less than that.
    // Neighbouring windows overlap, so one highlight counts several times and just zero or not
    // zero has a meaning.
    auto highlightedBands = [lh, right] {
        const zw::Shot shot(gApp.view);
        int bands = 0;
        for (int top = 0; top + lh <= shot.height(); ++top) {
            int n = 0;
            for (int y = top; y < top + lh; ++y)
                for (int x = 5; x < right; ++x)
                    n += shot.at(x, y) == gFont.textColor;
            bands += n * 2 > (right - 5) * lh;
        }
        return bands;
    };
    ASSERT_GT(highlightedBands(), 0) << "the match shows before the start";
    clickAuto();
    // Checked before the scroll is stopped, so it is the start that drops the match and not the
    // stop. The same check after settling shows that the run didn't bring it back.
    EXPECT_FALSE(gFind.haveMatch);
    stopAndSettle();
    zw::pump();
    EXPECT_FALSE(gFind.haveMatch);
    EXPECT_EQ(highlightedBands(), 0);
}

const ModeCase kModes[] = {
    {"Smooth", ScrollMode::Smooth, 20},
    {"HalfScreen", ScrollMode::HalfScreen, 61},
    {"Wave", ScrollMode::Wave, 61},
};

INSTANTIATE_TEST_SUITE_P(Modes, StartDropsTheMatch, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// Every dialog stands the page still while it is up; a cancel lets the
// scroll go on where it stood.
struct DialogCase {
    const char* name;
    WORD command;
    const char* caption;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogPause : public Jump, public testing::WithParamInterface<DialogCase> {};

TEST_P(DialogPause, ARunningScrollStandsStillUnderTheDialogAndGoesOnAfterACancel)
{
    const DialogCase& c = GetParam();
    clickAuto();
    // Waits for the first visible movement; otherwise a scroll that hadn't begun yet would pass
    // for one standing still under the dialog.
    ASSERT_TRUE(zw::pumpUntil([] { return gViewport.firstLineY < kTopMargin || gViewport.topLine > 0; }, za::kPatience));
    // Written in the watcher's callback and read by the test after finish, hence atomic.
    std::atomic<uint32_t> topSeen{0}, topLater{0};
    std::atomic<int> ySeen{0}, yLater{0};
    zb::Watcher watcher(c.caption, [&](HWND dialog) {
        topSeen = gViewport.topLine.load();
        ySeen = gViewport.firstLineY.load();
        // Leaves a scroll that wasn't paused time to move, so that the second reading would differ
        // from the first.
        Sleep(400);
        topLater = gViewport.topLine.load();
        yLater = gViewport.firstLineY.load();
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        zb::waitGone(dialog);
    });
    PostMessageA(gApp.mainWindow, WM_COMMAND, c.command, 0);
    zw::pump();
    EXPECT_EQ(watcher.finish(), 1);
    EXPECT_EQ(topLater.load(), topSeen.load()) << "the page stood still under the dialog";
    EXPECT_EQ(yLater.load(), ySeen.load());
    EXPECT_TRUE(running()) << "a pause, not a stop";
    // Read after the dialog has gone, so the wait below needs a new movement and can't be met by
    // one from before the pause.
    const uint32_t top = gViewport.topLine;
    const int y = gViewport.firstLineY;
    EXPECT_TRUE(zw::pumpUntil([&] { return gViewport.topLine != top || gViewport.firstLineY != y; }, za::kPatience))
        << "it goes on once the dialog is gone";
}

// FindNextWithoutText expects the find dialog because SetUp has cleared gFind: with no text
// remembered, Find Next has to ask for one.
const DialogCase kDialogs[] = {
    {"Find", IDM_ACCEL_FIND, kFindCaption},
    {"FindNextWithoutText", IDM_FIND_NEXT, kFindCaption},
    {"GoTo", IDM_GOTO, kGoToCaption},
    {"Font", IDM_FONT, "Шрифт"},
    {"Background", IDM_BACKGROUND, "Выбор цвета"},
    {"Settings", IDM_SETTINGS, "Настройки"},
    {"About", IDM_ABOUT, "О программе"},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPause, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST_F(Jump, AMatchFoundWhileTheScrollRunsStopsItWithTheMatchOnTop)
{
    struct Case {
        const char* name;
        void (*find)();
    };
    const Case cases[] = {
        {"F3", [] { zw::pressKey(VK_F3); }},
        {"Dialog",
         [] {
             zb::Watcher watcher(kFindCaption, [](HWND dialog) { answerFind(dialog, "ёжик"); });
             withModifiers(true, false, 'F');
             EXPECT_EQ(watcher.finish(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the top of a fresh book with gFind cleared, or the second would
        // begin at the match the first one found.
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(hedgehogLines()));
        gFind = {};
        rememberSearch("ёжик");
        clickAuto();
        ASSERT_TRUE(zw::pumpUntil([] { return gViewport.firstLineY < 0; }, za::kPatience));
        c.find();
        EXPECT_FALSE(running());
        ASSERT_TRUE(za::timerThreadIdle());
        // A step still on its way would move the page during this time, and the checks on the top
        // line and its offset would then fail.
        zw::pumpFor(300);
        EXPECT_TRUE(gFind.haveMatch);
        EXPECT_EQ(gFind.matchStart, startOfLine(40));
        EXPECT_EQ(gViewport.topLine.load(), 40u) << "the match stays on top";
        EXPECT_EQ(gViewport.firstLineY.load(), kTopMargin);
        stopAndSettle();
    }
}

// The place each Back entry keeps is the text on top, so a new layout
// between leaving and coming back brings back the same text.
class BackAfterLayout : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 20 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::paragraphs(200, 60)));
    }
    void TearDown() override
    {
        // The look goes back before the size, because the size is counted in line heights and
        // BiggerFont has changed the font. A line height of 16 gives 20 * 16 + 7 = 327 pixels.
        zw::restoreDefaultLook();
        zw::setViewClientSize(580, 20 * int(gViewport.lineHeight) + 7);
    }
};

struct Change {
    const char* name;
    void (*change)();
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

const Change kLayoutChanges[] = {
    {"Narrower", [] { zw::setViewClientSize(330, 20 * int(gViewport.lineHeight) + 7); }},
    {"LowerAndWider", [] { zw::setViewClientSize(700, 9 * int(gViewport.lineHeight) + 3); }},
    {"BiggerFont", [] { za::changeFontHeight(-22); }},
};

class BackAfterChange : public BackAfterLayout, public testing::WithParamInterface<Change> {};

TEST_P(BackAfterChange, BackLandsOnTheTextThatWasOnTop)
{
    // Dragging the thumb leaves no Back entry, so the two Page Downs below push exactly the two
    // places noted.
    zw::dragThumbTo(150);
    const uint32_t firstPlace = lineStart(gLineTable, gViewport.topLine);
    zw::pressKey(VK_NEXT);
    const uint32_t secondPlace = lineStart(gLineTable, gViewport.topLine);
    zw::pressKey(VK_NEXT);
    const uint32_t linesBefore = gViewport.lineCount;
    GetParam().change();
    zw::pump();
    // Were the line count unchanged, the text might not have been laid out anew and the rest would
    // prove nothing.
    ASSERT_NE(gViewport.lineCount.load(), linesBefore) << "a new layout";
    // Back returns the latest place first, so the second place comes before the first.
    for (uint32_t place : {secondPlace, firstPlace}) {
        zb::command(IDM_BACK);
        const uint32_t top = gViewport.topLine;
        ASSERT_LT(top, gViewport.lineCount.load());
        // The last line has no following line to give its end, so the length of the document
        // stands in. The place may lie inside the line: one of 980 to 1040 holds place 1000,
        // though it doesn't start there.
        const uint32_t end = top + 1 < gViewport.lineCount ? lineStart(gLineTable, top + 1) : gDocument.length;
        EXPECT_LE(lineStart(gLineTable, top), place);
        EXPECT_GT(end, place) << "the top line holds offset " << place;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, BackAfterChange, testing::ValuesIn(kLayoutChanges),
                         [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

class BackAfterReEncode : public zb::BookTest {};

TEST_F(BackAfterReEncode, BackLandsOnTheSameTextInAnotherSingleByteEncoding)
{
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 20 * int(gViewport.lineHeight) + 7));
    openNew("абзацы.txt", zw::paragraphs(150, 60));
    zw::dragThumbTo(120);
    const uint32_t place = lineStart(gLineTable, gViewport.topLine);
    // Leaves the noted place on the Back stack. Both encodings below use one byte per character,
    // so the same offset still means the same text after the change.
    zw::pressKey(VK_END);
    for (TextEncoding encoding : {TextEncoding::Koi8r, TextEncoding::Ascii}) {
        SCOPED_TRACE(int(encoding));
        reencodeBook(encoding);
        zw::pump();
        zb::command(IDM_BACK);
        const uint32_t top = gViewport.topLine;
        ASSERT_LT(top + 1, gViewport.lineCount.load());
        EXPECT_LE(lineStart(gLineTable, top), place);
        EXPECT_GT(lineStart(gLineTable, top + 1), place);
        // Leaves an entry again, for the Back of the next encoding.
        zw::pressKey(VK_END);
    }
}

// F3 and Shift+F3, from the menu and the keys, with no text searched yet,
// each open the dialog: first, after a dialog cancelled with the button or
// Esc, and after a search that was given nothing.
struct FindRoad {
    const char* name;
    void (*go)();
};

void PrintTo(const FindRoad& r, std::ostream* os) { *os << r.name; }

const FindRoad kFindRoads[] = {
    {"MenuNext", [] { zb::command(IDM_FIND_NEXT); }},
    {"MenuPrevious", [] { zb::command(IDM_FIND_PREVIOUS); }},
    {"F3", [] { zw::pressKey(VK_F3); }},
    {"ShiftF3", [] { withModifiers(false, true, VK_F3); }},
};

class FindDialogRoads : public Jump, public testing::WithParamInterface<FindRoad> {};

void openFindWithCtrlF() { withModifiers(true, false, 'F'); }

// Opens the find dialog by `open` and leaves it with Cancel or Esc.
void cancelFind(void (*open)(), bool escape)
{
    zb::Watcher watcher(kFindCaption, [escape](HWND dialog) {
        if (escape)
            zd::pressEscape(dialog);
        else
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        zb::waitGone(dialog);
    });
    // Called with the watcher already in place, since the dialog is closed from its callback.
    open();
    EXPECT_EQ(watcher.finish(), 1);
}

TEST_P(FindDialogRoads, OpenTheDialogWhenNothingWasSearchedYet)
{
    void (*road)() = GetParam().go;
    struct Before {
        const char* name;
        void (*open)(); // null: nothing before
        bool escape;
    };
    const Before befores[] = {
        {"first", nullptr, false},
        {"after Ctrl+F cancelled", openFindWithCtrlF, false},
        {"after Ctrl+F left with Esc", openFindWithCtrlF, true},
        {"after this road's dialog cancelled", road, false},
        {"after this road's dialog left with Esc", road, true},
    };
    for (const Before& before : befores) {
        SCOPED_TRACE(before.name);
        // Cleared for every entry, as the pass before ended with a successful search, and a
        // remembered text would let the road search without a dialog.
        gFind = {};
        if (before.open)
            cancelFind(before.open, before.escape);
        zw::pump();
        // A cancelled dialog must not count as a search, or the road below would look for a text
        // instead of asking for one.
        EXPECT_FALSE(gFind.haveText);
        int seen = 0;
        {
            zb::Watcher watcher(kFindCaption, [](HWND dialog) { answerFind(dialog, "ёжик"); });
            road();
            seen = watcher.finish();
        }
        zw::pump();
        EXPECT_EQ(seen, 1);
        EXPECT_TRUE(gFind.haveText);
        EXPECT_TRUE(gFind.haveMatch);
        // Offset 520, the first hedgehog below the top, is expected from the backward roads too:
        // the dialog they open searches forward.
        EXPECT_EQ(gFind.matchStart, startOfLine(40)) << "searched forward";
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(hedgehogLines()));
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, FindDialogRoads, testing::ValuesIn(kFindRoads),
                         [](const testing::TestParamInfo<FindRoad>& info) { return std::string(info.param.name); });

} // namespace
