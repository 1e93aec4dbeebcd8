// Find as the reader meets it: the dialog opened from the menu and the
// keys, F3 and Shift+F3 through the book and round its ends, Back, the
// highlight on the page, and when the match goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "base/app.h"
#include "base/wait_cursor.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/find.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

const char kCaption[] = "Поиск";
const char kNotFound[] = "Текст не найден";

// 200 one-line paragraphs of 13 bytes, 20 to a page; "Ёжик" begins lines
// 5, 80 and 150, so line i starts at 13 i.
std::string hedgehogBook()
{
    // The 11 bytes before each line break are replaced by 11 others, so the book stays at 2600
    // bytes and the matches start at 65, 1040 and 1950.
    std::string book = zw::numberedLines(200);
    for (int line : {5, 80, 150})
        book.replace(size_t(line) * zw::kNumberedLineBytes, 11, "Ёжик 000000");
    return book;
}

constexpr uint32_t matchAtLine(int line) { return uint32_t(line) * zw::kNumberedLineBytes; }

class Find : public testing::Test {
protected:
    void SetUp() override
    {
        gFind = {};
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 20 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(hedgehogBook()));
        ASSERT_EQ(gViewport.visibleLines.load(), 20u);
    }
    void TearDown() override
    {
        gFind = {};
        zw::setModifiers(false, false, false);
        // Going round the book starts a timed notice; still pending, it could change the readout
        // in the middle of the next test.
        KillTimer(gApp.mainWindow, kFindNoticeTimer);
    }
};

HWND boxOf(HWND dialog) { return GetDlgItem(dialog, IDC_FIND_TEXT); }

// Types the text (replacing what is selected), sets the box, presses Find.
void answer(HWND dialog, const char* text, bool matchCase)
{
    SendMessageA(boxOf(dialog), EM_SETSEL, 0, -1);
    SendMessageA(boxOf(dialog), WM_CLEAR, 0, 0);
    zb::typeInto(boxOf(dialog), text);
    CheckDlgButton(dialog, IDC_FIND_MATCH_CASE, matchCase ? BST_CHECKED : BST_UNCHECKED);
    // Posted, so the watcher's callback can go on to wait for the dialog to close and not be held
    // until the click is handled.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
}

// Ctrl+F, the text typed, Find; the dialog must close.
void findWithDialog(const char* text, bool matchCase = false)
{
    // Atomic because the watcher's callback writes it outside the test's own thread.
    std::atomic<bool> closed{false};
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        answer(dialog, text, matchCase);
        closed = zb::waitGone(dialog);
        // A dialog that refuses the answer is cancelled, so the test fails on `closed` and does
        // not hang in the dialog.
        if (!closed)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    zw::setModifiers(true, false, false);
    zw::pressKey('F');
    zw::setModifiers(false, false, false);
    EXPECT_EQ(watcher.finish(), 1);
    EXPECT_TRUE(closed);
    zw::pump();
}

void pressF3(bool shift)
{
    zw::setModifiers(false, shift, false);
    zw::pressKey(VK_F3);
    // Cleared each time, or the next key pressed by a test would still carry Shift.
    zw::setModifiers(false, false, false);
}

TEST_F(Find, DialogShowsTheLastTextSelectedAndTheCaseChoiceOverTheView)
{
    std::string shownText, boxText, caseText, findText, cancelText;
    DWORD selection = 0;
    LRESULT limit = 0, defaultId = 0;
    // Starts as true, so the later check for false proves that the box was really read.
    bool caseChecked = true, focusInBox = false;
    // In dialog units. MapDialogRect turns them into pixels in place, which depends on the
    // dialog's font and so has to wait until the dialog exists.
    RECT expected = {29, 56, 0, 0};
    POINT origin = {0, 0}, viewOrigin = {0, 0};
    ClientToScreen(gApp.view, &viewOrigin);
    int round = 0;
    // One watcher serves both dialogs and tells them apart by `round`. The first is read as it
    // opens and then answered; the second shows what was kept from that answer and is cancelled.
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        if (round++ == 0) {
            shownText = zd::windowText(dialog);
            boxText = zd::windowText(boxOf(dialog));
            caseChecked = IsDlgButtonChecked(dialog, IDC_FIND_MATCH_CASE) == BST_CHECKED;
            caseText = zd::windowText(GetDlgItem(dialog, IDC_FIND_MATCH_CASE));
            findText = zd::windowText(GetDlgItem(dialog, IDOK));
            cancelText = zd::windowText(GetDlgItem(dialog, IDCANCEL));
            limit = SendMessageA(boxOf(dialog), EM_GETLIMITTEXT, 0, 0);
            // The low word holds the default button's id; the high word is only a flag that there
            // is one.
            defaultId = LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0));
            MapDialogRect(dialog, &expected);
            ClientToScreen(dialog, &origin);
            answer(dialog, "ежик", true);
        } else {
            boxText = zd::windowText(boxOf(dialog));
            caseChecked = IsDlgButtonChecked(dialog, IDC_FIND_MATCH_CASE) == BST_CHECKED;
            // The start of the selection is in the low word and its end in the high word, so 0 and
            // 4 cover the whole of "ежик".
            selection = DWORD(SendMessageA(boxOf(dialog), EM_GETSEL, 0, 0));
            focusInBox = zd::mainThreadFocus() == boxOf(dialog);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        zb::waitGone(dialog);
    });
    // Stands before the command because the search that fails raises its box while the command is
    // handled.
    zb::MessageBoxes messages;
    zb::command(IDM_FIND);
    EXPECT_EQ(shownText, kCaption);
    EXPECT_EQ(boxText, "") << "nothing searched yet in this run";
    EXPECT_FALSE(caseChecked);
    EXPECT_EQ(caseText, "С учётом регистра");
    EXPECT_EQ(findText, "Найти");
    EXPECT_EQ(cancelText, "Отмена");
    EXPECT_EQ(limit, 255);
    EXPECT_EQ(defaultId, IDOK);
    EXPECT_EQ(origin.x - viewOrigin.x, expected.left) << "placed from the view";
    EXPECT_EQ(origin.y - viewOrigin.y, expected.top);
    // With case matched "ежик" is not "Ёжик".
    const std::vector<zb::Message> shown = messages.finish();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kNotFound);

    zb::command(IDM_ACCEL_FIND);
    EXPECT_EQ(watcher.finish(), 2);
    EXPECT_EQ(boxText, "ежик") << "the last text";
    EXPECT_TRUE(caseChecked) << "the choice kept for the run";
    EXPECT_EQ(LOWORD(selection), 0u);
    EXPECT_EQ(HIWORD(selection), 4u) << "selected whole";
    EXPECT_TRUE(focusInBox);
}

// The two lines together name the outcome. Both given: the page moves to the match. Only topLine
// given: the dialog closes and the message comes. Neither: the dialog stays open and no message
// comes.
struct Answer {
    const char* name;
    const char* typed;
    bool matchCase;
    int topLine;    // -1: the dialog stays open (cancelled then)
    int matchLine;  // -1: no match
};

// Makes gtest print the case's name in a failure, where it would otherwise dump the bytes of the
// struct.
void PrintTo(const Answer& c, std::ostream* os) { *os << c.name; }

// Read from line 30: the first match after it is on line 80.
const Answer kAnswers[] = {
    {"FoldedFindsTheNextBelow", "ежик", false, 80, 80},
    {"CapitalsAndYoFolded", "ЕЖИК", false, 80, 80},
    {"ExactCase", "Ёжик", true, 80, 80},
    {"ExactCaseRefusesAnotherCase", "ёжик", true, 30, -1},
    {"SpacesAroundDropped", "  ёжик  ", false, 80, 80},
    {"BlankRunMatchesTheSpaceAndZeros", "ёжик   000000", false, 80, 80},
    {"NotInTheBook", "пёс", false, 30, -1},
    {"BlankKeepsTheDialogOpen", "   ", false, -1, -1},
};

class FindAnswers : public Find, public testing::WithParamInterface<Answer> {};

TEST_P(FindAnswers, MovesToTheMatchOrSaysItIsNotThere)
{
    const Answer& c = GetParam();
    zw::dragThumbTo(30);
    // Emptied after the thumb is moved, so that a depth of one can only come from the search
    // itself.
    gBackStack = {};
    std::atomic<bool> stayed{false};
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        answer(dialog, c.typed, c.matchCase);
        // For the blank text this has to wait until waitGone gives up, as the dialog is meant to
        // stay.
        stayed = !zb::waitGone(dialog);
        if (stayed)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    zb::MessageBoxes messages;
    zb::command(IDM_FIND);
    EXPECT_EQ(watcher.finish(), 1);
    const std::vector<zb::Message> boxes = messages.finish();
    zw::pump();
    EXPECT_EQ(stayed, c.topLine < 0);
    EXPECT_EQ(gViewport.topLine.load(), c.topLine < 0 ? 30u : uint32_t(c.topLine));
    EXPECT_EQ(gFind.haveMatch, c.matchLine >= 0);
    if (c.matchLine >= 0) {
        EXPECT_EQ(gFind.matchStart, matchAtLine(c.matchLine));
        EXPECT_EQ(gBackStack.depth, 1u);
        EXPECT_EQ(gBackStack.entries[0], matchAtLine(30)) << "the offset of line 30";
    } else {
        EXPECT_EQ(gBackStack.depth, 0u);
    }
    // A dialog that stayed open has no match either but gives no message, so topLine has to be
    // looked at too. "пёс" has 30 and -1 and expects a box; the blank text has -1 and -1 and
    // expects none.
    const bool notFound = c.topLine >= 0 && c.matchLine < 0;
    // Fatal, because the checks below read the first box.
    ASSERT_EQ(boxes.size(), notFound ? 1u : 0u);
    if (notFound) {
        EXPECT_EQ(boxes[0].text, kNotFound);
        EXPECT_EQ(boxes[0].owner, gApp.mainWindow);
        EXPECT_TRUE(boxes[0].informationIcon);
        EXPECT_EQ(boxes[0].buttons, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, FindAnswers, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

struct Step {
    bool backward;
    int matchLine;
    uint32_t topLine;
    uint32_t pushes; // back stack depth afterwards
    const char* readout;
};

TEST_F(Find, F3AndShiftF3StepThroughThreeMatchesAndGoRound)
{
    findWithDialog("ёжик");
    // Line 5 is on the page: the page stays, nothing is pushed.
    EXPECT_EQ(gFind.matchStart, matchAtLine(5));
    EXPECT_EQ(gViewport.topLine.load(), 0u);
    EXPECT_EQ(gBackStack.depth, 0u);
    const Step steps[] = {
        {false, 80, 80, 1, "40%"},     {false, 150, 150, 2, "75%"}, {false, 5, 5, 3, "с начала"},
        {true, 150, 150, 4, "с конца"}, {true, 80, 80, 5, "40%"},    {true, 5, 5, 5, "2%"},
    };
    for (const Step& step : steps) {
        pressF3(step.backward);
        // Names the step in a failure, since the checks below stand on the same lines for all six.
        SCOPED_TRACE(testing::Message() << (step.backward ? "Shift+F3 to " : "F3 to ") << step.matchLine);
        EXPECT_TRUE(gFind.haveMatch);
        EXPECT_EQ(gFind.matchStart, matchAtLine(step.matchLine));
        EXPECT_EQ(gFind.matchLength, 4u);
        EXPECT_EQ(gViewport.topLine.load(), step.topLine);
        EXPECT_EQ(gBackStack.depth, step.pushes);
        EXPECT_EQ(zw::percentText(), step.readout);
    }
}

TEST_F(Find, TheNoticeOfGoingRoundGivesWayToThePercentAfterAWhile)
{
    findWithDialog("ёжик");
    zw::dragThumbTo(160);
    gFind.haveMatch = false;
    pressF3(false);
    ASSERT_EQ(gFind.matchStart, matchAtLine(5));
    EXPECT_EQ(zw::percentText(), "с начала");
    // The two seconds beyond the notice's own time allow for a slow timer. 65 / 2600 is 2.5%,
    // shown rounded down.
    EXPECT_TRUE(zw::pumpUntil([] { return zw::percentText() == "2%"; }, kFindNoticeMs + 2000));
}

TEST_F(Find, F3AndShiftF3WithoutATextOpenTheDialogThenSearchForward)
{
    for (bool shift : {false, true}) {
        // Clears the text as well as the match, so that F3 has nothing to look for and must ask.
        gFind = {};
        zw::dragThumbTo(100);
        zb::Watcher watcher(kCaption, [&](HWND dialog) { answer(dialog, "ежик", false); });
        pressF3(shift);
        EXPECT_EQ(watcher.finish(), 1) << shift;
        zw::pump();
        EXPECT_EQ(gFind.matchStart, matchAtLine(150)) << shift;
    }
}

TEST_F(Find, BackReturnsToThePageTheFindLeft)
{
    zw::dragThumbTo(30);
    gBackStack = {};
    findWithDialog("ежик");
    pressF3(false);
    ASSERT_EQ(gViewport.topLine.load(), 150u);
    ASSERT_EQ(gBackStack.depth, 2u);
    // Back is tried both ways, first by Ctrl+Z and then by the menu command, and each takes one
    // entry.
    zw::setModifiers(true, false, false);
    zw::pressKey('Z');
    zw::setModifiers(false, false, false);
    EXPECT_EQ(gViewport.topLine.load(), 80u);
    EXPECT_FALSE(gFind.haveMatch) << "Back is a navigation";
    zb::command(IDM_BACK);
    EXPECT_EQ(gViewport.topLine.load(), 30u);
    // Without a match F3 searches from the top line again.
    pressF3(false);
    EXPECT_EQ(gFind.matchStart, matchAtLine(80));
}

// The match's cells: its first byte at x 5, as wide as its advances.
RECT matchCell(int row, uint32_t bytesBefore, uint32_t length)
{
    // The row counts from the top of the page, so the same line has another row after scrolling.
    // Its bytes are read from the book because the width of each letter depends on the byte.
    const uint8_t* line = gDocument.bytes + lineStart(gLineTable, gViewport.topLine + uint32_t(row));
    int x = 5;
    for (uint32_t k = 0; k < bytesBefore; ++k)
        x += int(gCharWidths.width[line[k]]);
    int right = x;
    for (uint32_t k = bytesBefore; k < bytesBefore + length; ++k)
        right += int(gCharWidths.width[line[k]]);
    const int top = 5 + row * int(gViewport.lineHeight);
    return {x, top, right, top + int(gViewport.lineHeight)};
}

// The right and bottom edges are left out, as is usual for a RECT. Only an exact colour counts, so
// a smoothed edge pixel of some shade between counts for neither black nor white.
int countOf(const zw::Shot& shot, const RECT& r, COLORREF colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += shot.at(x, y) == colour;
    return n;
}

TEST_F(Find, TheMatchIsDrawnInTheBackgroundColourOnTheTextColour)
{
    zw::restoreDefaultLook();
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // Two blanks are typed but the book has one: the run matches it, and the length found is that
    // of the book's text, 8 bytes, not the 9 typed.
    findWithDialog("ёжик  000");
    ASSERT_EQ(gFind.matchLength, 8u);
    const RECT cell = matchCell(5, 0, 8);
    {
        const zw::Shot shot(gApp.view);
        // The shares below are taken from the whole cell: over half black for the highlight, and
        // under a quarter for plain text, which is mostly background. The gap leaves room for
        // differences between fonts.
        const int area = (cell.right - cell.left) * (cell.bottom - cell.top);
        // Mostly the text colour, with the letters cut out of it in white.
        EXPECT_GT(countOf(shot, cell, black), area / 2);
        EXPECT_GT(countOf(shot, cell, white), area / 20);
        // Its edges: the margin before it and the zeros after it as ever.
        EXPECT_TRUE(shot.all(0, cell.top, cell.left, cell.bottom, white));
        const RECT after = matchCell(5, 8, 3);
        EXPECT_LT(countOf(shot, after, black), (after.right - after.left) * (after.bottom - after.top) / 4);
        // The same letters on line 4's row are not highlighted.
        const RECT above = {cell.left, cell.top - int(gViewport.lineHeight), cell.right, cell.top};
        EXPECT_LT(countOf(shot, above, black), area / 4);
    }
    // A resize keeps the match and its highlight, in the text colour set.
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(500, 20 * int(gViewport.lineHeight) + 7));
    zw::pump();
    EXPECT_TRUE(gFind.haveMatch);
    {
        const zw::Shot shot(gApp.view);
        EXPECT_GT(countOf(shot, matchCell(5, 0, 8), black), (cell.right - cell.left) * (cell.bottom - cell.top) / 2);
    }
    // If the highlight's colours stayed in the context, text drawn with it later would come out
    // white on black.
    EXPECT_EQ(GetTextColor(gFont.viewDc), black) << "the context keeps the text colour for the steps";
    EXPECT_EQ(GetBkColor(gFont.viewDc), white);
    // A line down is a navigation: the highlight goes with the match.
    zw::pressKey(VK_DOWN);
    EXPECT_FALSE(gFind.haveMatch);
    const zw::Shot shot(gApp.view);
    const RECT moved = matchCell(4, 0, 8);
    EXPECT_LT(countOf(shot, moved, black), (moved.right - moved.left) * (moved.bottom - moved.top) / 4);
}

// A plain function pointer, so the lambdas in the table cannot capture anything; what they need
// from the fixture comes in as the folder.
struct Change {
    const char* name;
    void (*change)(const zb::TempFolder& folder);
    bool keeps;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// Whatever moves the page, changes the text's bytes or sets the font drops the match. A new size
// or background leaves it, since the same stretch of the same text is still shown.
const Change kChanges[] = {
    {"Resize", [](const zb::TempFolder&) { zw::setViewClientSize(520, 18 * int(gViewport.lineHeight) + 7); }, true},
    {"PageDown", [](const zb::TempFolder&) { zw::pressKey(VK_NEXT); }, false},
    {"Home", [](const zb::TempFolder&) { zw::pressKey(VK_HOME); }, false},
    {"Wheel", [](const zb::TempFolder&) { SendMessageA(gApp.mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }, false},
    {"Thumb", [](const zb::TempFolder&) { zw::dragThumbTo(7); }, false},
    {"ClickOnThePage", [](const zb::TempFolder&) { SendMessageA(gApp.view, WM_LBUTTONDOWN, 0, MAKELPARAM(50, 300)); zw::pump(); }, false},
    {"GoTo",
     [](const zb::TempFolder&) {
         zb::Watcher watcher("Переход по тексту", [](HWND dialog) {
             zb::typeInto(GetDlgItem(dialog, IDC_GOTO_PERCENT), "10");
             PostMessageA(dialog, WM_COMMAND, IDOK, 0);
         });
         zb::command(IDM_GOTO);
         watcher.finish();
     },
     false},
    {"ReEncode", [](const zb::TempFolder&) { reencodeBook(TextEncoding::Koi8r); zw::pump(); }, false},
    {"Background", [](const zb::TempFolder&) { setBackgroundColour(RGB(255, 255, 255)); zw::pump(); }, true},
    {"OpenAnotherBook",
     [](const zb::TempFolder& folder) {
         const std::string other = folder.path("другая.txt");
         // The other book holds a word that the same search would find, so the match goes because
         // a book was opened and not because the text is absent.
         zb::writeFile(other, zb::sentenceLines(40, "Ежики."));
         zb::openByPath(other);
     },
     false},
    {"Font",
     [](const zb::TempFolder&) {
         // The font dialog is accepted as it stands, with nothing chosen, and the match is still
         // expected to go.
         zb::Watcher watcher("Шрифт", [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
         zb::command(IDM_FONT);
         watcher.finish();
     },
     false},
};

class FindAfterChange : public zb::BookTest, public testing::WithParamInterface<Change> {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        gFind = {};
    }
    void TearDown() override
    {
        gFind = {};
        // The background and font cases act on the look shared by the whole run, so it is put back
        // for the tests that follow.
        zw::restoreDefaultLook();
        zb::BookTest::TearDown();
    }
};

TEST_P(FindAfterChange, TheMatchGoesWithNavigationOpenAndReEncodeAndStaysOnAResize)
{
    openNew("ёжик.txt", zb::sentenceLines(40, "Ёжики."));
    findWithDialog("ежики");
    // Fatal, because a match that was never there would pass every case that expects it to be
    // gone.
    ASSERT_TRUE(gFind.haveMatch);
    GetParam().change(folder_);
    EXPECT_EQ(gFind.haveMatch, GetParam().keeps);
}

INSTANTIATE_TEST_SUITE_P(Changes, FindAfterChange, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

struct CursorCase {
    const char* name;
    uint32_t bytes;
    bool wait;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class FindCursor : public Find, public testing::WithParamInterface<CursorCase> {};

TEST_P(FindCursor, ShowsTheWaitCursorWhileALongSearchRuns)
{
    const CursorCase& c = GetParam();
    // One line more than the division gives, so the text is at least as long as needed and the
    // resize only cuts. The size has to be exact to the byte, as the two cases differ by one.
    std::string book = zw::numberedLines(int(c.bytes / zw::kNumberedLineBytes) + 1);
    book.resize(c.bytes);
    // Found at the very end: the whole book is searched, and no box comes.
    book.replace(book.size() - 11, 11, "Ёжик 000000");
    ASSERT_NO_FATAL_FAILURE(zw::showDocument(book));
    // The text is set directly, so F3 searches at once without the dialog, whose own handling
    // could change the cursor.
    std::strcpy(gFind.text, "ёжик");
    gFind.haveText = true;
    // A cross is neither the usual arrow nor the wait cursor, so finding it afterwards proves that
    // the earlier cursor was put back and not just some default.
    const HCURSOR before = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(before);
    HCURSOR during = nullptr;
    {
        // The hook serves here to read the cursor from inside the search; before or after it the
        // wait cursor could not be seen.
        const zr::FaultAt look(TestHook::Search, [&] {
            during = GetCursor();
            return false;
        });
        pressF3(false);
    }
    // System cursors are shared, so loading one again gives the same handle and the two can be
    // compared.
    EXPECT_EQ(during, c.wait ? LoadCursorA(nullptr, IDC_WAIT) : before);
    EXPECT_EQ(GetCursor(), before);
    EXPECT_EQ(gFind.matchStart, c.bytes - 11);
    // Puts the small book back so that the large one does not stay loaded for later tests.
    zw::showDocument(hedgehogBook());
}

// The two sizes lie on either side of the limit: a book of exactly that many bytes already gets
// the wait cursor.
const CursorCase kCursorCases[] = {
    {"Small", kSearchWaitCursorBytes - 1, false},
    {"Long", kSearchWaitCursorBytes, true},
};

INSTANTIATE_TEST_SUITE_P(Books, FindCursor, testing::ValuesIn(kCursorCases),
                         [](const testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

} // namespace
