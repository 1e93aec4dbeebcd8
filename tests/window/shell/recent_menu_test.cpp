// The recent-files section of the File menu as opens build it, and the
// recent commands 110 to 119 that reopen its books.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/settings.h"
#include "tests/window/book_files.h"
#include "view/document.h"

namespace {

// An item's text as the menu shows it: "&&" is one "&", a lone "&" marks
// the next letter and is not shown.
std::string shownText(const std::string& text)
{
    std::string shown;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&' && ++at == text.size())
            break;
        shown += text[at];
    }
    return shown;
}

// The File menu is its three fixed items, then, for a list that is not
// empty, a separator and one item per path, command 110 + slot.
void expectSection(const std::vector<std::string>& paths)
{
    const std::vector<zb::MenuEntry> items = zb::fileMenu();
    ASSERT_EQ(items.size(), paths.empty() ? 3u : 4u + paths.size());
    EXPECT_EQ(items[0].id, UINT(IDM_OPEN));
    EXPECT_EQ(items[0].text, "&Открыть...\tCtrl+O");
    EXPECT_TRUE(items[1].separator);
    EXPECT_EQ(items[2].id, UINT(IDM_EXIT));
    if (paths.empty())
        return;
    EXPECT_TRUE(items[3].separator);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(items[4 + i].separator);
        EXPECT_EQ(items[4 + i].id, UINT(IDM_RECENT_FIRST + i));
        EXPECT_EQ(shownText(items[4 + i].text), paths[i]);
    }
    EXPECT_EQ(zb::recentList(), paths);
}

class RecentBooks : public zb::BookTest {
protected:
    // Opens n new books, book 0 first; returns their paths, newest first.
    std::vector<std::string> openBooks(int n, int from = 0)
    {
        std::vector<std::string> newestFirst;
        for (int i = from; i < from + n; ++i) {
            const std::string path = openNew("книга " + std::to_string(i) + ".txt", zb::sentenceLines(10 + i));
            newestFirst.insert(newestFirst.begin(), path);
        }
        return newestFirst;
    }
};

TEST_F(RecentBooks, EachOpenPutsItsFullPathFirstUnderASeparator)
{
    expectSection({});
    std::vector<std::string> shown = openBooks(1);
    expectSection(shown);
    shown = openBooks(2, 1);
    ASSERT_EQ(shown.size(), 2u);
    expectSection({shown[0], shown[1], folder_.path("книга 0.txt")});
}

struct Reopen {
    const char* name;
    int slot;
    std::vector<int> order; // the six books by age, 0 the newest, after the reopen
};

// Named in failure messages instead of dumped as bytes.
void PrintTo(const Reopen& c, std::ostream* os)
{
    *os << c.name;
}

const Reopen kReopens[] = {
    {"FirstStaysFirst", 0, {0, 1, 2, 3, 4, 5}},
    {"SlotFourMovesToTheFront", 4, {4, 0, 1, 2, 3, 5}},
    {"LastMovesToTheFront", 5, {5, 0, 1, 2, 3, 4}},
};

class RecentReopen : public RecentBooks, public testing::WithParamInterface<Reopen> {};

TEST_P(RecentReopen, BringsTheBookBackAndOnlyItMoves)
{
    const std::vector<std::string> byAge = openBooks(6);
    expectSection(byAge);
    const std::string chosen = byAge[size_t(GetParam().slot)];

    zb::MessageBoxes messages;
    zb::command(WORD(IDM_RECENT_FIRST + GetParam().slot));
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_STREQ(gBook.currentPath, chosen.c_str());
    EXPECT_EQ(zb::title(), "Zorvaline - " + chosen.substr(chosen.rfind('\\') + 1));
    std::vector<std::string> expected;
    for (int age : GetParam().order)
        expected.push_back(byAge[size_t(age)]);
    expectSection(expected);
}

INSTANTIATE_TEST_SUITE_P(Slots, RecentReopen, testing::ValuesIn(kReopens),
                         [](const testing::TestParamInfo<Reopen>& info) { return std::string(info.param.name); });

TEST_F(RecentBooks, EleventhBookDropsTheOldest)
{
    std::vector<std::string> byAge = openBooks(10);
    expectSection(byAge);
    const std::string oldest = byAge.back();
    const std::vector<std::string> newest = openBooks(1, 10);
    byAge.insert(byAge.begin(), newest[0]);
    byAge.pop_back();
    expectSection(byAge);
    for (const zb::MenuEntry& item : zb::fileMenu())
        EXPECT_NE(item.text, oldest);
}

TEST_F(RecentBooks, PathsDifferingOnlyInCaseAreTwoEntries)
{
    const std::string lower = openNew("book.txt", zb::sentenceLines(10));
    const std::string upper = folder_.path("BOOK.txt"); // the same file
    zb::openByPath(upper);
    EXPECT_STREQ(gBook.currentPath, upper.c_str());
    expectSection({upper, lower});
}

// Width of a text as DrawText lays it out, with or without taking "&" as
// the marker of an access letter, as menus do.
LONG drawnWidth(const std::string& text, UINT prefix)
{
    HDC dc = GetDC(gApp.mainWindow);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT rect = {0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE | prefix);
    SelectObject(dc, old);
    ReleaseDC(gApp.mainWindow, dc);
    return rect.right - rect.left;
}

TEST_F(RecentBooks, AmpersandsInAPathAreShownAsTheyAreAndKeptAsTheyAre)
{
    const std::string dir = folder_.dir() + "\\";
    const std::string longName = std::string(255 - dir.size() - 4, '&') + ".txt";
    ASSERT_EQ((dir + longName).size(), 255u) << "the longest path a slot holds";
    std::vector<std::string> paths;
    for (const std::string& name : {std::string("Tom & Jerry.txt"), std::string("&&начало&.txt"), longName})
        paths.insert(paths.begin(), openNew(name, zb::sentenceLines(10)));
    expectSection(paths);
    const std::vector<zb::MenuEntry> items = zb::fileMenu();
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawnWidth(items[4 + i].text, 0), drawnWidth(paths[i], DT_NOPREFIX))
            << "drawn as the path itself, with every ampersand and no underlined letter";
    }

    zb::command(IDM_RECENT_FIRST + 1);
    EXPECT_EQ(zb::title(), "Zorvaline - &&начало&.txt");
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
    EXPECT_EQ(zb::readSettings().recent, (std::vector<std::string>{paths[1], paths[0], paths[2]}))
        << "the settings file keeps the paths as they are";
}

TEST_F(RecentBooks, EmptySlotDoesNothing)
{
    const std::vector<std::string> byAge = openBooks(2);
    const std::string titleBefore = zb::title();
    const uint8_t* text = gDocument.bytes;
    zb::MessageBoxes messages;
    zb::command(IDM_RECENT_FIRST + 2);
    zb::command(IDM_RECENT_LAST);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::title(), titleBefore);
    EXPECT_EQ(gDocument.bytes, text) << "nothing was opened";
    expectSection(byAge);
}

} // namespace
