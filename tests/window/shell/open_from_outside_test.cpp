// Books that come from outside the menus: files dropped on the window, a
// path another copy of the program hands over, the command line's book.
// Each opens as the open dialog's choice would, and waits for a dialog of
// the program to close.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/command_line.h"
#include "shell/single_copy.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

// An HDROP as Explorer hands it over: a DROPFILES block, then the names,
// each ended by a zero, and one more zero after the last.
HDROP makeDrop(const std::vector<std::string>& paths)
{
    // Room for the header, each name with its zero, and the closing zero. Names of 1 and 2 bytes
    // need 20 + 1 + 2 + 3 = 26 bytes.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        size += path.size() + 1;
    // GHND gives a moveable, zero-filled block, so the handle has to be locked before use, and the
    // drop point and fNC stay zero without being set.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* block = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the block to the first name, not a pointer.
    block->pFiles = sizeof(DROPFILES);
    // The names are copied as bytes of the ANSI code page; with TRUE the receiver would read them
    // as UTF-16.
    block->fWide = FALSE;
    char* at = reinterpret_cast<char*>(block + 1);
    for (const std::string& path : paths) {
        std::memcpy(at, path.c_str(), path.size() + 1);
        at += path.size() + 1;
    }
    *at = '\0';
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Sends a drop of the given files in the given order. The block is not freed here: by the
// convention of WM_DROPFILES the receiver releases it with DragFinish.
void sendDrop(const std::vector<std::string>& paths)
{
    SendMessageA(gApp.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(paths)), 0);
}

// Returns the window's own answer to the message. The count is passed apart from the bytes, so a
// case can leave out the terminator or send nothing. Both the bytes and the struct need to live
// only until SendMessage returns.
LRESULT sendCopyData(ULONG_PTR tag, const void* bytes, DWORD count)
{
    COPYDATASTRUCT data = {};
    data.dwData = tag;
    data.cbData = count;
    data.lpData = const_cast<void*>(bytes);
    return SendMessageA(gApp.mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// The size counts the terminating zero, since a path handed over without one is refused.
void sendPath(const std::string& path) { sendCopyData(kOpenBookData, path.c_str(), DWORD(path.size() + 1)); }

class OpenFromOutside : public zb::BookTest {};

TEST_F(OpenFromOutside, FirstDroppedFileOpensAsFromTheDialog)
{
    // Opening a, b, c leaves the recent list as c, b, a. The drop of b then a must move b to the
    // front and give b, c, a; had a been opened as well, it would stand first.
    const std::string pathA = openNew("a.txt", zb::sentenceLines(300, "Первая"));
    const std::string bookB = zb::sentenceLines(300, "Вторая");
    const std::string pathB = openNew("b.txt", bookB);
    const std::string pathC = openNew("c.txt", zb::sentenceLines(300, "Третья"));
    zb::MessageBoxes messages;
    sendDrop({pathB, pathA});
    zw::pump();
    // No box may appear for the second file either: it is passed over silently.
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::title(), "Zorvaline - b.txt");
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), bookB));
    EXPECT_EQ(std::string(gBook.currentPath), pathB);
    EXPECT_EQ(zb::recentList(), (std::vector<std::string>{pathB, pathC, pathA})) << "only the first file opened";
}

TEST_F(OpenFromOutside, UnreadableDropGetsTheOpenErrorAndKeepsTheBook)
{
    const std::string book = zb::sentenceLines(300, "Первая");
    const std::string path = openNew("a.txt", book);
    // Two ways to fail: a name in an existing folder that no file has, and a name of 300
    // characters, longer than the program's 256-byte paths.
    for (const std::string& dropped : {folder_.path("нет такого.txt"), std::string(300, 'x')}) {
        zb::MessageBoxes messages;
        sendDrop({dropped});
        zw::pump();
        zb::expectOpenError(messages.finish());
        EXPECT_EQ(zb::title(), "Zorvaline - a.txt");
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), book));
        // A failed open leaves no entry in the recent list.
        EXPECT_EQ(zb::recentList(), std::vector<std::string>{path});
    }
}

// One hand-over and the answer it should get. The bytes are a std::string because it can hold
// zeros inside and still knows its full size.
struct Handed {
    const char* name;
    ULONG_PTR tag;
    std::string bytes; // what lpData holds, cbData bytes of it
    bool accepted;
};

TEST_F(OpenFromOutside, AnotherCopysPathOpensOnlyWhenWellFormed)
{
    const std::string pathA = openNew("a.txt", zb::sentenceLines(300, "Первая"));
    const std::string pathB = openNew("b.txt", zb::sentenceLines(300, "Вторая"));
    // Appending '\0' makes the zero part of the string, so size() counts it; the one c_str() adds
    // would not be counted.
    const std::string terminated = pathA + '\0';
    // 255 letters, which with the terminator make exactly kPathBytes, the longest path taken.
    std::string longest(kPathBytes - 1, 'x');
    // Each refused case breaks one rule. The zero inside comes after four characters of a text
    // that still ends in a zero, so looking at the last byte alone would let it through. The last
    // one is 255 + 1 + 1 = 257 bytes, one too many.
    const Handed cases[] = {
        {"well-formed", kOpenBookData, terminated, true},
        {"another tag", kOpenBookData + 1, terminated, false},
        {"no terminator", kOpenBookData, pathA, false},
        {"a zero inside", kOpenBookData, pathA.substr(0, 4) + '\0' + terminated, false},
        {"nothing", kOpenBookData, "", false},
        {"257 bytes", kOpenBookData, longest + "y" + '\0', false},
    };
    for (const Handed& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with b.txt on screen, so that the title tells whether this hand-over
        // opened a.txt; otherwise an accepted case would hide a wrongly refused or accepted later
        // one.
        zb::openByPath(pathB);
        ASSERT_EQ(zb::title(), "Zorvaline - b.txt");
        zb::MessageBoxes messages;
        // The answer comes back from the send itself, but the book is looked at only after the
        // pump, by when a posted open has run.
        const LRESULT answer = sendCopyData(c.tag, c.bytes.data(), DWORD(c.bytes.size()));
        zw::pump();
        EXPECT_TRUE(messages.finish().empty());
        EXPECT_EQ(answer != 0, c.accepted);
        EXPECT_EQ(zb::title(), c.accepted ? "Zorvaline - a.txt" : "Zorvaline - b.txt");
    }
    // 256 bytes with the terminator fit the program's paths: taken, and a
    // name no file has gets the open error.
    zb::MessageBoxes messages;
    // The answer judges the form of the data, not the file: it is nonzero although the open then
    // fails. The temporary string lives until the end of the whole expression, so past the send.
    EXPECT_NE(sendCopyData(kOpenBookData, (longest + '\0').data(), kPathBytes), 0);
    zw::pump();
    zb::expectOpenError(messages.finish());
}

TEST_F(OpenFromOutside, ACopyClosingRefusesTheBookSoTheSenderOpensItItself)
{
    const std::string pathA = openNew("a.txt", zb::sentenceLines(300, "Первая"));
    const std::string pathB = openNew("b.txt", zb::sentenceLines(300, "Вторая"));
    // The shutdown takes the mark off before it saves the settings.
    unmarkMainWindow(gApp.mainWindow);
    // The same well-formed bytes another test sees accepted, so the missing mark is the only
    // reason left for a refusal.
    const std::string terminated = pathA + '\0';
    const LRESULT answer = sendCopyData(kOpenBookData, terminated.data(), DWORD(terminated.size()));
    // Marked again before the pump and the checks, as other tests here hand paths to this same
    // window and need it to accept them.
    markMainWindow(gApp.mainWindow);
    zw::pump();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(zb::title(), "Zorvaline - b.txt");
    EXPECT_EQ(std::string(gBook.currentPath), pathB);
}

// A way for a path to reach the window, as a plain function, so that both ways run through the
// same rounds.
struct Road {
    const char* name;
    void (*hand)(const std::string& path);
};

// The command opens the dialog, and the caption is what the driver recognises it by.
struct Dialog {
    const char* caption;
    WORD command;
};

// Fits sendDrop, which takes a list, to the signature of Road.
void dropOne(const std::string& path) { sendDrop({path}); }

const Road kRoads[] = {{"drop", dropOne}, {"another copy", sendPath}};
const Dialog kDialogs[] = {{"Переход по тексту", IDM_GOTO}, {"Настройки", IDM_SETTINGS}, {"О программе", IDM_ABOUT}};

// Two roads under three dialogs make six rounds. Each opens a.txt anew, hands over b.txt while the
// dialog is up, and expects b.txt only after it has closed.
TEST_F(OpenFromOutside, WaitsForTheDialogOnScreenToClose)
{
    const std::string pathB = openNew("b.txt", zb::sentenceLines(300, "Вторая"));
    const std::string bookA = zb::sentenceLines(300, "Первая");
    const std::string pathA = openNew("a.txt", bookA);
    for (const Road& road : kRoads) {
        for (const Dialog& dialog : kDialogs) {
            SCOPED_TRACE(std::string(road.name) + " under " + dialog.caption);
            zb::openByPath(pathA);
            ASSERT_EQ(zb::title(), "Zorvaline - a.txt");
            std::string titleMeanwhile;
            int dialogsMeanwhile = 0;
            bool pagedMeanwhile = false;
            // The driver runs this on its own thread while the test's thread sits in the dialog's
            // modal loop. What it writes to the locals above is read only after finish().
            zd::Driver driver(dialog.caption, [&](HWND shown) {
                // Sent from this thread, it runs in the dialog's modal loop.
                road.hand(pathB);
                // A page down posted after the hand-over has moved the page
                // only once the open it asked for has had its go.
                const uint32_t top = gViewport.topLine;
                PostMessageA(gApp.mainWindow, WM_KEYDOWN, VK_NEXT, 0);
                // Up to 5000 naps of a millisecond, so a page that does not move ends the round
                // with a failed check and not a hang.
                for (int wait = 0; wait < 5000 && gViewport.topLine == top; ++wait)
                    Sleep(1);
                pagedMeanwhile = gViewport.topLine != top;
                titleMeanwhile = zd::windowText(gApp.mainWindow);
                dialogsMeanwhile = zd::findDialog(gApp.mainWindow, nullptr) == shown ? 1 : 0;
                // Closes the dialog without applying it. Until then the pump below stays inside
                // the modal loop.
                PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
            });
            PostMessageA(gApp.mainWindow, WM_COMMAND, dialog.command, 0);
            zw::pump();
            ASSERT_NE(driver.finish(), nullptr);
            EXPECT_EQ(titleMeanwhile, "Zorvaline - a.txt") << "nothing opened under the dialog";
            EXPECT_EQ(dialogsMeanwhile, 1);
            EXPECT_TRUE(pagedMeanwhile);
            // Gives a hand-over that waited for the dialog its turn, should the first pump have
            // returned before it.
            zw::pump();
            EXPECT_EQ(zb::title(), "Zorvaline - b.txt") << "opened once the dialog closed";
            EXPECT_EQ(std::string(gBook.currentPath), pathB);
        }
    }
}

// One command line and what should be read from it. The flag and the path are separate because a
// path can be given and still be unusable.
struct Given {
    const char* name;
    std::string arguments;
    bool given;
    std::string path; // the full path expected
};

TEST_F(OpenFromOutside, CommandLineNamesOneBookQuotedOrNot)
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    const std::string here = std::string(folder) + (folder[std::strlen(folder) - 1] == '\\' ? "" : "\\");
    const Given cases[] = {
        {"quoted", "\"C:\\Книги\\моя книга.txt\"", true, "C:\\Книги\\моя книга.txt"},
        {"quoted, more after it", "  \"C:\\a b.txt\" -x", true, "C:\\a b.txt"},
        {"unquoted with spaces", "  C:\\Книги\\моя книга.txt \t", true, "C:\\Книги\\моя книга.txt"},
        {"relative", "книга.txt", true, here + "книга.txt"},
        {"relative in a folder", "\"под папка\\..\\книга.txt\"", true, here + "книга.txt"},
        {"too long", "C:\\" + std::string(kWidePathMax, 'x'), true, ""},
        {"none", "", false, ""},
        {"blanks", "  \t ", false, ""},
        {"empty quotes", "\"\"", false, ""},
    };
    for (const Given& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run on one gStartBook, so each call must replace both fields: the last three
        // would otherwise still show the path before them.
        readCommandLine(zb::wide(c.arguments).c_str());
        EXPECT_EQ(gStartBook.given, c.given);
        EXPECT_EQ(zb::narrow(gStartBook.path), c.path);
    }
    readCommandLine(nullptr);
}

TEST_F(OpenFromOutside, StartBookOpensOrGetsTheOpenError)
{
    const std::string book = zb::sentenceLines(300, "Первая");
    const std::string path = folder_.path("старт.txt");
    // Written to disk but not opened, so that openStartBook is the first to put it on screen.
    zb::writeFile(path, book);
    readCommandLine(zb::wide("\"" + path + "\"").c_str());
    {
        zb::MessageBoxes messages;
        EXPECT_TRUE(openStartBook());
        EXPECT_TRUE(messages.finish().empty());
    }
    EXPECT_EQ(zb::title(), "Zorvaline - старт.txt");
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), book));

    readCommandLine(zb::wide(folder_.path("нет такого.txt")).c_str());
    {
        zb::MessageBoxes messages;
        EXPECT_FALSE(openStartBook()) << "the start goes on as without a path";
        zb::expectOpenError(messages.finish());
    }
    EXPECT_EQ(zb::title(), "Zorvaline - старт.txt");
    // An empty command line must also clear the missing path read before it, or openStartBook
    // would try that one again.
    readCommandLine(L"");
    EXPECT_FALSE(openStartBook());
}

} // namespace
