// Find all as the reader meets it: the find dialog's text, then the list of
// every match filling while its search runs, a choice jumped to as F3 jumps,
// the limit of the list, and a list closed while it fills.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/welcome.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/process_counters.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/find.h"
#include "view/viewport.h"

namespace {

const char kFindCaption[] = "Поиск";
const char kListCaption[] = "Найти все";
const wchar_t kSearching[] = L"поиск идёт";

// 200 lines "Строка 0000.\r\n" of 14 bytes; lines 5, 80 and 150 begin with
// "ёжикам", "ЁЖИКАМ" and "Ёжикам": 2800 bytes, the matches at 70, 1120, 2100.
std::string hedgehogBook()
{
    // Each replacement swaps six bytes for six, so no later line moves and line i still starts at
    // 14 i. Replacing a whole word with one of another length would shift the offsets the tests
    // expect.
    std::string book = zb::sentenceLines(200);
    book.replace(5 * zb::kSentenceLineBytes, 6, "ёжикам");
    book.replace(80 * zb::kSentenceLineBytes, 6, "ЁЖИКАМ");
    book.replace(150 * zb::kSentenceLineBytes, 6, "Ёжикам");
    return book;
}

// Text past 511 characters is cut off. A null window gives an empty string, so a dialog that has
// gone reads as empty text.
std::wstring textOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

HWND listOf(HWND dialog) { return GetDlgItem(dialog, IDC_FIND_ALL_LIST); }
std::wstring countOf(HWND dialog) { return textOf(GetDlgItem(dialog, IDC_FIND_ALL_COUNT)); }

// Rows [first, end) of the list, all of them unless told.
std::vector<std::wstring> rowsOf(HWND dialog, LRESULT first = 0, LRESULT end = -1)
{
    HWND list = listOf(dialog);
    std::vector<std::wstring> rows;
    // The end is exclusive, and a negative one asks the list for its count when called. A caller
    // that wants one row of a long list passes both bounds and avoids two messages for every row.
    if (end < 0)
        end = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = first; i < end; ++i) {
        // LB_GETTEXT writes a closing null as well, so the buffer is one longer than LB_GETTEXTLEN
        // says. The resize to the returned length then drops it, and the row compares equal to a
        // plain literal.
        std::wstring row(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
        row.resize(size_t(SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(&row[0]))));
        rows.push_back(row);
    }
    return rows;
}

// Off the main thread: until the count no longer says the search goes on.
bool waitForTheEnd(HWND dialog)
{
    for (int i = 0; i < 1000; ++i) {
        // An empty count means the search has not reported yet, so it counts as still running. The
        // wait lasts about ten seconds, 1000 rounds of 10 ms, and then returns false, also when
        // the dialog has gone and its text reads empty.
        if (countOf(dialog).find(kSearching) == std::wstring::npos && !countOf(dialog).empty())
            return true;
        Sleep(10);
    }
    return false;
}

void answer(HWND dialog, const char* text, bool matchCase)
{
    HWND box = GetDlgItem(dialog, IDC_FIND_TEXT);
    // WM_CLEAR deletes only what is selected, so everything is selected first. Otherwise text left
    // from an earlier search could stay in front of what is typed.
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageA(box, WM_CLEAR, 0, 0);
    zb::typeInto(box, text);
    CheckDlgButton(dialog, IDC_FIND_MATCH_CASE, matchCase ? BST_CHECKED : BST_UNCHECKED);
    // Posted, not sent: a sent click would hold this thread until the handler returned, while the
    // callback still has to go on.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
}

void pressKeyIn(HWND dialog, WPARAM key)
{
    // The key goes to the focused control if it lies inside the dialog, as a real key would, and
    // to the dialog itself otherwise.
    HWND focus = zd::mainThreadFocus();
    HWND target = focus && IsChild(dialog, focus) ? focus : dialog;
    // Posted so that the key passes through the message loop, where dialog keys such as Enter are
    // turned into commands; a sent message would bypass that. The last argument carries a repeat
    // count of 1 and Enter's scan code 0x1C, so another key would need another value. The key up
    // adds the top two bits, for a key that was down and is being released.
    PostMessageW(target, WM_KEYDOWN, key, 0x001C0001);
    PostMessageW(target, WM_KEYUP, key, LPARAM(0xC01C0001u));
}

void doubleClickRow(HWND dialog, int row)
{
    // The rectangle is in the list's client coordinates, which the mouse messages also use, so its
    // centre needs no conversion. The row has to be scrolled into view, or the point falls outside
    // the list.
    RECT r = {};
    SendMessageW(listOf(dialog), LB_GETITEMRECT, WPARAM(row), LPARAM(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The full sequence of a double click: the first press selects the row and the
    // WM_LBUTTONDBLCLK stands for the second. It is posted outright, because the system makes one
    // only from real mouse input.
    PostMessageW(listOf(dialog), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(listOf(dialog), WM_LBUTTONUP, 0, at);
    PostMessageW(listOf(dialog), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(listOf(dialog), WM_LBUTTONUP, 0, at);
}

// What the list showed once its search had ended.
struct ListSeen {
    bool ended = false;
    std::wstring count;
    std::vector<std::wstring> rows;
    // LB_GETCURSEL gives -1 when nothing is selected, so -2 can only mean that the list was never
    // looked at.
    int selected = -2;
    bool listHasFocus = false;
};

// Takes copies while the dialog still exists, since the checks run after it has closed. The wait
// comes first: rows and count read earlier would depend on how far the search had got. On a
// timeout the rest is still read and `ended` tells of it.
ListSeen look(HWND dialog)
{
    ListSeen seen;
    seen.ended = waitForTheEnd(dialog);
    seen.count = countOf(dialog);
    seen.rows = rowsOf(dialog);
    seen.selected = int(SendMessageW(listOf(dialog), LB_GETCURSEL, 0, 0));
    seen.listHasFocus = zd::mainThreadFocus() == listOf(dialog);
    return seen;
}

// How many dialogs each watcher met, so that a test can tell a list that never opened from one
// that opened twice.
struct Outcome {
    int findDialogs = 0;
    int lists = 0;
};

// Ctrl+Shift+F, `text` answered in the find dialog, then the list handed
// to `act`, which must close it.
Outcome findAll(const char* text, bool matchCase, const std::function<void(HWND)>& act)
{
    // Both watchers stand before the key is pressed, because the dialogs are answered from their
    // callbacks while the key is being handled. The callbacks refer to the caller's variables, so
    // both are finished before this returns.
    zb::Watcher query(kFindCaption, [&](HWND dialog) { answer(dialog, text, matchCase); });
    zb::Watcher list(kListCaption, act);
    zw::setModifiers(true, true, false);
    zw::pressKey('F');
    // The modifiers stay set until changed, so a later key press would still count as Ctrl+Shift
    // without this.
    zw::setModifiers(false, false, false);
    zw::pump();
    Outcome run;
    run.findDialogs = query.finish();
    run.lists = list.finish();
    zw::pump();
    return run;
}

class FindAll : public zb::BookTest {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        // The last text, case choice and match live in this global and would otherwise carry over
        // from the test before.
        gFind = {};
        openNew("hedgehogs.txt", hedgehogBook());
        // The offsets 70, 1120 and 2100 and their percents hold only for a book of exactly 2800
        // bytes, so a book opened at another length stops the test here.
        ASSERT_EQ(gDocument.length, 2800u);
        ASSERT_EQ(gViewport.topLine.load(), 0u);
    }
    void TearDown() override
    {
        gFind = {};
        zw::setModifiers(false, false, false);
        // A search that goes round the end starts a notice with this timer, as F3 does in one test
        // below. Left running, it could fire during the next test.
        KillTimer(gApp.mainWindow, kFindNoticeTimer);
        zb::BookTest::TearDown();
    }
};

TEST_F(FindAll, ListsEveryMatchWithItsPercentAndTheTextAroundItInBracketsTheFirstSelected)
{
    // Opening the book may have left entries already, so the depth is compared with this value and
    // not with zero.
    const uint32_t depth = gBackStack.depth;
    ListSeen seen;
    // Without the case box both case and the difference between "ё" and "е" are ignored, so this
    // one text finds all three spellings.
    const Outcome run = findAll("ежик", false, [&](HWND dialog) {
        seen = look(dialog);
        zd::pressEscape(dialog);
    });
    EXPECT_EQ(run.findDialogs, 1);
    EXPECT_EQ(run.lists, 1);
    EXPECT_TRUE(seen.ended);
    EXPECT_EQ(seen.count, L"Найдено: 3");
    const std::vector<std::wstring> expected = {
        L"2%\tрока 0002.  Строка 0003.  Строка 0004.  [ёжик]ам 0005.  Строка 0006.  Строка 0007.  Ст",
        L"40%\tрока 0077.  Строка 0078.  Строка 0079.  [ЁЖИК]АМ 0080.  Строка 0081.  Строка 0082.  Ст",
        L"75%\tрока 0147.  Строка 0148.  Строка 0149.  [Ёжик]ам 0150.  Строка 0151.  Строка 0152.  Ст",
    };
    EXPECT_EQ(seen.rows, expected);
    EXPECT_EQ(seen.selected, 0);
    EXPECT_TRUE(seen.listHasFocus);
    // Esc leaves the page as it was.
    EXPECT_EQ(gViewport.topLine.load(), 0u);
    EXPECT_FALSE(gFind.haveMatch);
    EXPECT_EQ(gBackStack.depth, depth);
}

// The context stops at the book's ends, and a blank run matched across
// lines shows whole, its line break as blanks.
TEST_F(FindAll, TheTextAroundStopsAtTheEndsOfTheBook)
{
    // The book has 29 bytes and the match starts at 7, so 24%. The single blank typed matches the
    // CR LF, which makes the match 15 bytes long and leaves 7 bytes on either side, fewer than the
    // usual context.
    openNew("short.txt", "Первая строка.\r\nвторая строка");
    ListSeen seen;
    findAll("строка. вторая", false, [&](HWND dialog) {
        seen = look(dialog);
        zd::pressEscape(dialog);
    });
    EXPECT_EQ(seen.count, L"Найдено: 1");
    EXPECT_EQ(seen.rows, std::vector<std::wstring>{L"24%\tПервая [строка.  вторая] строка"});
}

struct CaseRow {
    const char* query;
    bool matchCase;
    const wchar_t* count;
    std::vector<const wchar_t*> percents;
};

const CaseRow kCaseRows[] = {
    {"ЁЖИК", false, L"Найдено: 3", {L"2%", L"40%", L"75%"}},
    {"ЁЖИК", true, L"Найдено: 1", {L"40%"}},
    {"Ёжик", true, L"Найдено: 1", {L"75%"}},
    {"ёжикам 0005", true, L"Найдено: 1", {L"2%"}},
};

TEST_F(FindAll, TheCaseBoxCounts)
{
    for (const CaseRow& c : kCaseRows) {
        ListSeen seen;
        findAll(c.query, c.matchCase, [&](HWND dialog) {
            seen = look(dialog);
            zd::pressEscape(dialog);
        });
        EXPECT_EQ(seen.count, c.count) << c.query << " " << c.matchCase;
        // Fatal, because the loop below indexes the expected percents by the row number.
        ASSERT_EQ(seen.rows.size(), c.percents.size()) << c.query << " " << c.matchCase;
        for (size_t i = 0; i < seen.rows.size(); ++i)
            EXPECT_EQ(seen.rows[i].substr(0, seen.rows[i].find(L'\t')), c.percents[i]) << c.query;
        // The choice made in the dialog is also kept in the global state, where F3 finds it
        // afterwards.
        EXPECT_EQ(gFind.matchCase, c.matchCase);
    }
}

enum class Way { Enter, DoubleClick };

class FindAllChoice : public FindAll, public testing::WithParamInterface<Way> {};

TEST_P(FindAllChoice, JumpsToTheChosenMatchHighlightedClosesTheListAndBackReturns)
{
    bool gone = false;
    const Outcome run = findAll("ежик", false, [&](HWND dialog) {
        waitForTheEnd(dialog);
        if (GetParam() == Way::Enter) {
            SendMessageW(listOf(dialog), LB_SETCURSEL, 1, 0);
            pressKeyIn(dialog, VK_RETURN);
        } else {
            doubleClickRow(dialog, 1);
        }
        gone = zd::waitGone(dialog, 3000);
        // If the choice did not close the list, it is cancelled here so that the test fails on
        // `gone` and the main thread is not left in the dialog.
        if (!gone)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(run.lists, 1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(gViewport.topLine.load(), 80u);
    EXPECT_TRUE(gFind.haveMatch);
    EXPECT_EQ(gFind.matchStart, 1120u);
    EXPECT_EQ(gFind.matchLength, 4u);
    // Ctrl+Z goes back to the place the jump left, the top of the book.
    zw::setModifiers(true, false, false);
    zw::pressKey('Z');
    zw::setModifiers(false, false, false);
    EXPECT_EQ(gViewport.topLine.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, FindAllChoice, testing::Values(Way::Enter, Way::DoubleClick),
                         [](const testing::TestParamInfo<Way>& info) {
                             return std::string(info.param == Way::Enter ? "Enter" : "DoubleClick");
                         });

// F3 and Shift+F3 go on from the match chosen, not from the page's top.
TEST_F(FindAll, F3GoesOnFromTheChosenMatch)
{
    findAll("ежик", false, [&](HWND dialog) {
        waitForTheEnd(dialog);
        SendMessageW(listOf(dialog), LB_SETCURSEL, 2, 0);
        pressKeyIn(dialog, VK_RETURN);
        if (!zd::waitGone(dialog, 3000))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // Fatal, because the steps below are counted from the third match: one back to 1120, one on to
    // 2100, and one more past the end.
    ASSERT_EQ(gFind.matchStart, 2100u);
    zw::setModifiers(false, true, false);
    zw::pressKey(VK_F3);
    zw::setModifiers(false, false, false);
    EXPECT_EQ(gFind.matchStart, 1120u);
    zw::pressKey(VK_F3);
    EXPECT_EQ(gFind.matchStart, 2100u);
    zw::pressKey(VK_F3);
    EXPECT_EQ(gFind.matchStart, 70u); // round from the start, as F3 goes
}

TEST_F(FindAll, NothingFoundGivesTheMessageOfF3AndNoList)
{
    // Stands before the search so that it catches the box raised while the search is handled.
    zb::MessageBoxes boxes;
    findAll("барсук", false, [&](HWND dialog) {
        // The list may show for a moment; it closes by itself.
        if (!zd::waitGone(dialog, 3000))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    const std::vector<zb::Message> shown = boxes.finish();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Текст не найден");
    EXPECT_TRUE(shown[0].informationIcon);
    // The number of lists seen is not checked, since a short-lived one may or may not be met; what
    // counts is that none is left open.
    EXPECT_EQ(zd::findDialog(gApp.mainWindow, kListCaption), nullptr);
    EXPECT_EQ(gViewport.topLine.load(), 0u);
    EXPECT_FALSE(gFind.haveMatch);
}

// A letter Windows-1251 lacks is in no book: the message at once, no list
// and no search ("ёжикам" is in the book, "ёжикам α" cannot be).
using UnicodeFindAll = FindAll;
// The alias gives the same fixture a second suite name, which gtest reports and filters
// separately.
TEST_F(UnicodeFindAll, ALetterOutsideWindows1251GivesTheMessageWithoutAList)
{
    zb::MessageBoxes boxes;
    int lists = 0;
    {
        // The shared answer function takes narrow text, which cannot carry the Greek letter, so
        // the box is filled here through the wide messages.
        zb::Watcher query(kFindCaption, [&](HWND dialog) {
            HWND box = GetDlgItem(dialog, IDC_FIND_TEXT);
            SendMessageW(box, EM_SETSEL, 0, -1);
            SendMessageW(box, WM_CLEAR, 0, 0);
            zb::typeIntoWide(box, L"ёжикам α");
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        });
        // Should a list open after all, it is cancelled so that the run ends, and the count then
        // shows it.
        zb::Watcher list(kListCaption, [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
        zb::command(IDM_FIND_ALL);
        zw::pump();
        EXPECT_EQ(query.finish(), 1);
        lists = list.finish();
    }
    const std::vector<zb::Message> shown = boxes.finish();
    EXPECT_EQ(lists, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].wideText, L"Текст не найден");
    EXPECT_FALSE(gFind.haveMatch);
}

TEST_F(FindAll, RefusedWhileADialogIsUpAndNothingOnTheWelcomeText)
{
    {
        // Both commands are posted from the tally's callback while the Go to dialog is up. A total
        // of one, with that dialog's caption first, shows that neither of them opened another.
        zd::DialogTally tally([] {
            for (WORD id : {IDM_FIND_ALL, IDM_ACCEL_FIND_ALL})
                PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
        });
        PostMessageA(gApp.mainWindow, WM_COMMAND, IDM_GOTO, 0);
        zw::pump();
        tally.finish();
        EXPECT_EQ(tally.total(), 1);
        EXPECT_EQ(tally.firstCaption(), "Переход по тексту");
    }
    showWelcomeText();
    zw::pump();
    // The second tally posts nothing itself: with the welcome text shown, both commands have to
    // pass without any dialog.
    zd::DialogTally tally;
    for (WORD id : {IDM_FIND_ALL, IDM_ACCEL_FIND_ALL})
        PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
    zw::pump();
    tally.finish();
    EXPECT_EQ(tally.total(), 0);
}

// The three sizes stand around the limit: exactly at it the count is exact, one match more turns
// it into "более", and the number of rows stays at 10000 throughout.
struct ManyRow {
    int lines;
    const wchar_t* count;
    const wchar_t* lastRow; // from its bracket on
};

class FindAllMany : public FindAll, public testing::WithParamInterface<ManyRow> {};

// "Строка" begins every line: one match a line.
TEST_P(FindAllMany, ListsAtMostTenThousand)
{
    openNew("many.txt", zb::sentenceLines(GetParam().lines));
    bool ended = false;
    std::wstring count, lastRow;
    LRESULT rows = 0;
    findAll("Строка", true, [&](HWND dialog) {
        ended = waitForTheEnd(dialog);
        count = countOf(dialog);
        rows = SendMessageW(listOf(dialog), LB_GETCOUNT, 0, 0);
        // Fetches the last row alone, sparing a pair of messages to the main thread for each of
        // the other 9999.
        lastRow = rowsOf(dialog, rows - 1, rows).back();
        zd::pressEscape(dialog);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(count, GetParam().count);
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(lastRow.substr(lastRow.find(L'[')), GetParam().lastRow);
}

INSTANTIATE_TEST_SUITE_P(Limit, FindAllMany,
                         testing::Values(ManyRow{10000, L"Найдено: 10 000", L"[Строка] 9999.  "},
                                         ManyRow{10001, L"Найдено: более 10 000", L"[Строка] 9999.  Строка 10000.  "},
                                         ManyRow{25000, L"Найдено: более 10 000",
                                                 L"[Строка] 9999.  Строка 10000.  Строка 10001.  Ст"}),
                         [](const testing::TestParamInfo<ManyRow>& info) {
                             return std::to_string(info.param.lines) + "Lines";
                         });

// About 20 MB with a match in every piece the search hands over, each
// hand-over held up: the list is closed while it fills.
std::string sparseBook()
{
    const std::string line = "Строка простого текста.\r\n";
    std::string book;
    book.reserve(20u << 20);
    while (book.size() < (20u << 20)) {
        // A line has 25 bytes, so just one line start falls within the first 25 bytes of each
        // megabyte and gets the word in front. That gives 20 matches, the first at byte 0.
        if (book.size() % (1u << 20) < line.size())
            book += "ёжик ";
        book += line;
    }
    return book;
}

TEST_F(FindAll, ClosedWhileFillingStopsItsThreadAndLeavesNothingBehind)
{
    openNew("sparse.txt", sparseBook());
    const zr::PauseAt slowBatches(TestHook::FindAllBatch, 150);
    struct Seen {
        bool filling = false;
        bool answered = false;
        size_t rows = 0;
    };
    auto closeWhileFilling = [&](Seen& seen) {
        findAll("ежик", false, [&](HWND dialog) {
            // Waits up to about three seconds for two rows, so that the close comes after filling
            // has begun and not before the first hand-over.
            for (int i = 0; i < 300 && SendMessageW(listOf(dialog), LB_GETCOUNT, 0, 0) < 2; ++i)
                Sleep(10);
            seen.filling = countOf(dialog).find(kSearching) != std::wstring::npos;
            // The dialog answers while the search runs.
            DWORD_PTR count = 0;
            // The timeout keeps a dialog that no longer answers from hanging the test: the call
            // returns zero after a second and `answered` stays false.
            seen.answered = SendMessageTimeoutW(listOf(dialog), LB_GETCOUNT, 0, 0, SMTO_NORMAL, 1000, &count) != 0;
            seen.rows = size_t(count);
            zd::pressEscape(dialog);
        });
    };
    Seen first;
    // The hook's counter runs on from earlier passes, so only the difference belongs to this
    // search.
    const uint32_t before = zr::passes(TestHook::FindAllBatch);
    closeWhileFilling(first);
    EXPECT_TRUE(first.filling);
    EXPECT_TRUE(first.answered);
    EXPECT_GE(first.rows, 2u);
    // Stopped: no batch comes after the close, and far fewer than the 20.
    const uint32_t atClose = zr::passes(TestHook::FindAllBatch);
    EXPECT_LT(atClose - before, 10u);
    // Messages are handled for a while longer, so a search thread still at work would pass the
    // hook again and change the counter.
    zw::pumpFor(400);
    EXPECT_EQ(zr::passes(TestHook::FindAllBatch), atClose);
    EXPECT_EQ(zd::findDialog(gApp.mainWindow, kListCaption), nullptr);

    // Measured after the first run, so that whatever is set up once, on first use, is not taken
    // for a leak. The three runs that follow would then show a loss of one handle each as a
    // difference of three.
    const zp::ObjectCounters objects = zp::objectCounters();
    const zp::MemoryCounters memory = zp::memoryCounters();
    for (int i = 0; i < 3; ++i) {
        Seen again;
        closeWhileFilling(again);
        EXPECT_TRUE(again.filling) << i;
    }
    const zp::ObjectCounters objectsAfter = zp::objectCounters();
    const zp::MemoryCounters memoryAfter = zp::memoryCounters();
    EXPECT_EQ(objectsAfter.kernelHandles, objects.kernelHandles) << zp::describe(objects) << " / " << zp::describe(objectsAfter);
    EXPECT_EQ(objectsAfter.userObjects, objects.userObjects);
    EXPECT_EQ(objectsAfter.gdiObjects, objects.gdiObjects);
    // Handles must match exactly, but memory gets a megabyte of room because heaps keep freed
    // blocks. As doubles the difference may go below zero without wrapping round.
    EXPECT_LT(double(memoryAfter.committedPrivate) - double(memory.committedPrivate), 1.0 * zp::kMegabyte)
        << zp::describe(memory) << " / " << zp::describe(memoryAfter);
}

} // namespace
