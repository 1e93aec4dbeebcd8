// Bookmarks of the book on screen: added at the top line by the keys and
// the menu, listed in their dialog, jumped to and removed there, kept in
// the book's record of the settings file, and moved by a re-encode.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/bookmarks.h"
#include "view/document.h"
#include "view/navigation.h"
#include "view/viewport.h"

namespace {

const char kBookmarks[] = "Закладки";
constexpr uint32_t kLine = zb::kSentenceLineBytes;
constexpr int kBookLines = 200; // "Строка 0000." to "Строка 0199."

std::vector<std::wstring> listItems(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_BOOKMARKS_LIST);
    std::vector<std::wstring> items;
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)), L'\0');
        SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(&text[0]));
        items.push_back(text);
    }
    return items;
}

// What the dialog showed when it came up.
struct Seen {
    std::vector<std::wstring> items;
    int selected = -2;
    bool listEnabled = false;
    bool listHasFocus = false;
};

Seen look(HWND dialog)
{
    Seen seen;
    seen.items = listItems(dialog);
    HWND list = GetDlgItem(dialog, IDC_BOOKMARKS_LIST);
    seen.selected = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
    seen.listEnabled = IsWindowEnabled(list) != FALSE;
    seen.listHasFocus = zd::mainThreadFocus() == list;
    return seen;
}

// A key as the keyboard gives it to the control with the focus.
void pressInDialog(HWND dialog, WPARAM vk)
{
    HWND focus = zd::mainThreadFocus();
    HWND target = focus && IsChild(dialog, focus) ? focus : dialog;
    PostMessageW(target, WM_KEYDOWN, vk, 0x00000001);
    PostMessageW(target, WM_KEYUP, vk, LPARAM(0xC0000001u));
}

void selectItem(HWND dialog, int item)
{
    SendDlgItemMessageW(dialog, IDC_BOOKMARKS_LIST, LB_SETCURSEL, WPARAM(item), 0);
}

// Waits, off the main thread, until the list shows `count` items.
bool waitForItems(HWND dialog, int count)
{
    for (int i = 0; i < 200; ++i) {
        if (int(SendDlgItemMessageW(dialog, IDC_BOOKMARKS_LIST, LB_GETCOUNT, 0, 0)) == count)
            return true;
        Sleep(10);
    }
    return false;
}

void toLine(uint32_t line)
{
    jumpTo(line * kLine, 0, BackPush::Never);
}

void ctrlKey(WPARAM vk)
{
    zw::setModifiers(true, false, false);
    zw::pressKey(vk);
    zw::setModifiers(false, false, false);
}

// The list's row for line `line` of the numbered book, written out here.
std::wstring row(uint32_t percent, int line)
{
    wchar_t number[8];
    wsprintfW(number, L"%04d", line);
    return std::to_wstring(percent) + L"%\tСтрока " + number + L".";
}

class Bookmarking : public zb::BookTest {
protected:
    void SetUp() override
    {
        zb::BookTest::SetUp();
        path_ = openNew("marked.txt", zb::sentenceLines(kBookLines));
        ASSERT_EQ(gDocument.length, kBookLines * kLine);
    }
    void TearDown() override
    {
        zw::setModifiers(false, false, false);
        zb::BookTest::TearDown();
    }
    // Ctrl+D at line 30, D twice at line 90 (one bookmark), the menu's item
    // at line 5: three bookmarks.
    void addThree()
    {
        toLine(30);
        ctrlKey('D');
        toLine(90);
        zw::pressKey('D');
        zw::pressKey('D');
        toLine(5);
        zb::command(IDM_ADD_BOOKMARK);
        ASSERT_EQ(gBookmarks, (Bookmarks{5 * kLine, 30 * kLine, 90 * kLine}));
    }
    std::string path_;
};

TEST_F(Bookmarking, TheKeysAndTheMenuAddOneAtTheTopLineAndTheListShowsThemInBookOrder)
{
    addThree();
    // The reading line between the second and the third.
    toLine(60);
    zw::pressKey(VK_DOWN);
    Seen seen;
    zd::Driver driver(kBookmarks, [&](HWND dialog) {
        seen = look(dialog);
        zd::pressEscape(dialog);
    });
    ctrlKey('B');
    ASSERT_NE(driver.finish(), nullptr);
    EXPECT_EQ(driver.caption(), kBookmarks);

    // 70, 420 and 1260 of 2800 bytes.
    EXPECT_EQ(seen.items, (std::vector<std::wstring>{row(2, 5), row(15, 30), row(45, 90)}));
    EXPECT_EQ(seen.selected, 1);
    EXPECT_TRUE(seen.listEnabled);
    EXPECT_TRUE(seen.listHasFocus);
    EXPECT_EQ(gViewport.topLine.load(), 61u) << "Esc moves nothing";
    EXPECT_EQ(gBookmarks.size(), 3u);
}

TEST_F(Bookmarking, TheOneSelectedIsTheNearestBeforeTheReadingLineOrTheFirst)
{
    addThree();
    const struct {
        uint32_t top;
        int selected;
    } rows[] = {{0, 0}, {4, 0}, {5, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {150, 2}};
    for (const auto& r : rows) {
        toLine(r.top);
        ASSERT_EQ(gViewport.topLine.load(), r.top);
        Seen seen;
        zd::Driver driver(kBookmarks, [&](HWND dialog) {
            seen = look(dialog);
            zd::pressEscape(dialog);
        });
        zb::command(IDM_BOOKMARKS);
        ASSERT_NE(driver.finish(), nullptr);
        EXPECT_EQ(seen.selected, r.selected) << "top line " << r.top;
    }
}

// A line longer than 60 letters shows its first 60; blanks at the end of
// the piece go.
TEST_F(Bookmarking, ALongLineShowsItsFirstSixtyLetters)
{
    openNew("long.txt", zw::paragraphs(1, 60));
    const std::string paragraph = zb::documentText();
    ASSERT_GT(gViewport.lineCount.load(), 1u);
    ASSERT_GT(lineStart(gLineTable, 1), 60u) << "the first line is to be longer than the piece shown";
    zb::command(IDM_ACCEL_ADD_BOOKMARK);
    ASSERT_EQ(gBookmarks, Bookmarks{0});
    Seen seen;
    zd::Driver driver(kBookmarks, [&](HWND dialog) {
        seen = look(dialog);
        zd::pressEscape(dialog);
    });
    zb::command(IDM_BOOKMARKS);
    ASSERT_NE(driver.finish(), nullptr);

    std::string piece = paragraph.substr(0, 60);
    while (!piece.empty() && piece.back() == ' ')
        piece.pop_back();
    wchar_t wide[64] = {};
    MultiByteToWideChar(1251, 0, piece.data(), int(piece.size()), wide, 63);
    ASSERT_EQ(seen.items.size(), 1u);
    EXPECT_EQ(seen.items[0], std::wstring(L"0%\t") + wide);
}

struct Choice {
    const char* name;
    void (*choose)(HWND dialog);
};

void enterKey(HWND dialog) { pressInDialog(dialog, VK_RETURN); }
void doubleClick(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BOOKMARKS_LIST, LBN_DBLCLK),
                 LPARAM(GetDlgItem(dialog, IDC_BOOKMARKS_LIST)));
}
void goButton(HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

class BookmarkChoice : public Bookmarking, public testing::WithParamInterface<Choice> {};

TEST_P(BookmarkChoice, JumpsToTheBookmarkClosesAndBackReturns)
{
    addThree();
    toLine(120);
    HWND seenDialog = nullptr;
    zd::Driver driver(kBookmarks, [&](HWND dialog) {
        seenDialog = dialog;
        selectItem(dialog, 1);
        GetParam().choose(dialog);
        zd::waitGone(dialog, 2000);
    });
    zb::command(IDM_ACCEL_BOOKMARKS);
    ASSERT_NE(driver.finish(), nullptr);
    EXPECT_FALSE(IsWindow(seenDialog));
    EXPECT_EQ(gViewport.topLine.load(), 30u);
    zb::command(IDM_ACCEL_BACK);
    EXPECT_EQ(gViewport.topLine.load(), 120u);
}

const Choice kChoices[] = {{"Enter", enterKey}, {"DoubleClick", doubleClick}, {"Button", goButton}};
INSTANTIATE_TEST_SUITE_P(Ways, BookmarkChoice, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

// Delete and the button remove the selected one; the list shows what is
// left, the next one selected, and an empty list says so.
TEST_F(Bookmarking, DeleteAndTheButtonRemoveTheSelectedOne)
{
    addThree();
    toLine(100);
    std::vector<Seen> steps;
    zd::Driver driver(kBookmarks, [&](HWND dialog) {
        selectItem(dialog, 1);
        pressInDialog(dialog, VK_DELETE);
        waitForItems(dialog, 2);
        steps.push_back(look(dialog));
        selectItem(dialog, 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BOOKMARKS_DELETE, BN_CLICKED), 0);
        waitForItems(dialog, 1);
        steps.push_back(look(dialog));
        pressInDialog(dialog, VK_DELETE);
        for (int i = 0; i < 200 && IsWindowEnabled(GetDlgItem(dialog, IDC_BOOKMARKS_LIST)); ++i)
            Sleep(10);
        steps.push_back(look(dialog));
        zd::pressEscape(dialog);
    });
    zb::command(IDM_BOOKMARKS);
    ASSERT_NE(driver.finish(), nullptr);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].items, (std::vector<std::wstring>{row(2, 5), row(45, 90)}));
    EXPECT_EQ(steps[0].selected, 1) << "the next one takes the removed one's row";
    EXPECT_EQ(steps[1].items, (std::vector<std::wstring>{row(45, 90)}));
    EXPECT_EQ(steps[1].selected, 0);
    EXPECT_EQ(steps[2].items, (std::vector<std::wstring>{L"В книге нет закладок"}));
    EXPECT_FALSE(steps[2].listEnabled);
    EXPECT_TRUE(gBookmarks.empty());
    EXPECT_EQ(gViewport.topLine.load(), 100u);
}

TEST_F(Bookmarking, TheHundredAndFirstGivesTheMessageAndIsNotAdded)
{
    for (uint32_t line = 0; line < 100; ++line) {
        toLine(line);
        zb::command(IDM_ACCEL_ADD_BOOKMARK);
    }
    ASSERT_EQ(gBookmarks.size(), 100u);
    const Bookmarks hundred = gBookmarks;
    zb::MessageBoxes boxes;
    toLine(150);
    ctrlKey('D');
    // One already there is no 101st.
    toLine(50);
    zb::command(IDM_ADD_BOOKMARK);
    const std::vector<zb::Message> shown = boxes.finish();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "В книге уже 100 закладок");
    EXPECT_EQ(shown[0].buttons, 1);
    EXPECT_EQ(gBookmarks, hundred);
}

// They reach the book's record when its place does: on leaving it for
// another book; they come back when it opens again.
TEST_F(Bookmarking, TheyAreSavedInTheBooksRecordAndComeBackWithTheBook)
{
    addThree();
    openNew("other.txt", zb::sentenceLines(50, "Другая"));
    EXPECT_TRUE(gBookmarks.empty()) << "the other book has none";
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* record = zb::findRecord(saved, "marked.txt", kBookLines * kLine);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->extraCount, 3u);
    EXPECT_EQ(record->extras, (std::vector<uint32_t>{5 * kLine, 30 * kLine, 90 * kLine}));

    zb::openByPath(path_);
    EXPECT_EQ(gBookmarks, (Bookmarks{5 * kLine, 30 * kLine, 90 * kLine}));
    const zb::SavedSettings reopened = zb::readSettings();
    const zb::SavedRecord* other = zb::findRecord(reopened, "other.txt", 50 * kLine);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->extraCount, 0u) << "a book without bookmarks keeps its record as always";

    // Removed in the dialog, gone from the record at the next save.
    zd::Driver driver(kBookmarks, [&](HWND dialog) {
        selectItem(dialog, 0);
        pressInDialog(dialog, VK_DELETE);
        waitForItems(dialog, 2);
        zd::pressEscape(dialog);
    });
    zb::command(IDM_BOOKMARKS);
    ASSERT_NE(driver.finish(), nullptr);
    openNew("third.txt", zb::sentenceLines(50, "Третья"));
    const zb::SavedSettings afterDelete = zb::readSettings();
    record = zb::findRecord(afterDelete, "marked.txt", kBookLines * kLine);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->extras, (std::vector<uint32_t>{30 * kLine, 90 * kLine}));
}

TEST_F(Bookmarking, NothingOnTheWelcomeText)
{
    showWelcomeText();
    zw::pump();
    zd::DialogTally tally;
    for (WORD id : {IDM_ADD_BOOKMARK, IDM_ACCEL_ADD_BOOKMARK, IDM_BOOKMARKS, IDM_ACCEL_BOOKMARKS})
        PostMessageW(gApp.mainWindow, WM_COMMAND, id, 0);
    zw::pump();
    tally.finish();
    EXPECT_EQ(tally.total(), 0);
    EXPECT_TRUE(gBookmarks.empty());
}

// Between single-byte encodings they stay where they are; across UTF-8
// each keeps its share of the text, as the reading place does.
TEST_F(Bookmarking, AReencodeMovesThemAsItMovesThePlace)
{
    // Found as UTF-8: 2800 bytes of text from 4000 in the file.
    openNew("utf8.txt", zb::recode(zb::sentenceLines(kBookLines), 1251, CP_UTF8));
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    addThree();
    const Bookmarks before = gBookmarks;
    toLine(30);

    zb::command(IDM_ACCEL_ENC_ANSI);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    ASSERT_EQ(gDocument.length, 4000u);
    // 70, 420 and 1260 of 2800 become the same shares of 4000.
    const Bookmarks shared{100, 600, 1800};
    EXPECT_EQ(gBookmarks, shared);
    EXPECT_EQ(gViewport.topLine.load(), lineHolding(600)) << "the place moved as the second bookmark did";

    zb::command(IDM_ACCEL_ENC_ASCII);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Ascii);
    EXPECT_EQ(gBookmarks, shared);
    zb::command(IDM_ENC_KOI8R);
    EXPECT_EQ(gBookmarks, shared);

    zb::command(IDM_ENC_UTF8);
    ASSERT_EQ(gDocument.length, 2800u);
    EXPECT_EQ(gBookmarks, before);
}

// The book changed under the same name and size (now read as UTF-8, its
// text shorter): what lies past its new end is dropped when it opens.
TEST_F(Bookmarking, OnesPastTheEndOfAChangedBookAreDroppedWhenItOpens)
{
    toLine(10);
    zb::command(IDM_ADD_BOOKMARK);
    toLine(180);
    zb::command(IDM_ADD_BOOKMARK);
    ASSERT_EQ(gBookmarks, (Bookmarks{10 * kLine, 180 * kLine}));
    openNew("other.txt", zb::sentenceLines(50, "Другая"));

    // 140 lines of 20 bytes in UTF-8: the same 2800 bytes, 1960 of text.
    const std::string utf8 = zb::recode(zb::sentenceLines(140), 1251, CP_UTF8);
    ASSERT_EQ(utf8.size(), size_t(kBookLines * kLine));
    zb::writeFile(path_, utf8);
    zb::openByPath(path_);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    ASSERT_EQ(gDocument.length, 140 * kLine);
    EXPECT_EQ(gBookmarks, Bookmarks{10 * kLine});
}

} // namespace
