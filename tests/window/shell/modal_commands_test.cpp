// One modal dialog at a time: while a dialog or message box of the program
// is up, the commands that open another or replace the book, however they
// come (menu or key command, toolbar button, a message from outside), do
// nothing, then or once it is gone; the book on screen keeps its own name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/bookmarks.h"
#include "view/resize.h"
#include "view/viewport.h"

namespace {

void post(WORD command)
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, command, 0);
}

bool helpFileBesideExe()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string file(path);
    file = file.substr(0, file.rfind('\\')) + "\\Zorvaline.chm";
    return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Everything that would open a dialog or put another text on screen:
// the recent entry of the other book first, so that before anything
// nests it has already replaced the book.
const WORD kRefusedCommands[] = {
    IDM_RECENT_FIRST + 1, IDM_ENC_KOI8R, IDM_ACCEL_ENC_ASCII, IDM_OPEN, IDM_ACCEL_OPEN, IDM_FONT,
    IDM_ACCEL_FONT,       IDM_BACKGROUND, IDM_SETTINGS, IDM_ACCEL_SETTINGS, IDM_GOTO, IDM_ACCEL_GOTO,
    IDM_ABOUT,            IDM_HELP,       IDM_ACCEL_HELP, IDM_FIND, IDM_ACCEL_FIND, IDM_FIND_NEXT,
    IDM_ACCEL_FIND_NEXT,  IDM_FIND_PREVIOUS, IDM_ACCEL_FIND_PREVIOUS, IDM_CONTENTS, IDM_ACCEL_CONTENTS,
    IDM_ADD_BOOKMARK,     IDM_ACCEL_ADD_BOOKMARK, IDM_BOOKMARKS, IDM_ACCEL_BOOKMARKS,
};
const int kDialogButtons[] = {IDC_TB_OPEN, IDC_TB_FONT, IDC_TB_COLOR, IDC_TB_SETTINGS};

struct Opener {
    const char* name;
    void (*open)();
    bool lowView; // the view too low for auto-scroll, where its command warns
};

void openDialog() { post(IDM_OPEN); }
void openButton() { PostMessageA(GetDlgItem(gApp.panel, IDC_TB_OPEN), BM_CLICK, 0, 0); }
void fontKey() { post(IDM_ACCEL_FONT); }
void colourButton() { PostMessageA(GetDlgItem(gApp.panel, IDC_TB_COLOR), BM_CLICK, 0, 0); }
void settingsDialog() { post(IDM_SETTINGS); }
void goToDialog() { post(IDM_GOTO); }
void findDialog() { post(IDM_ACCEL_FIND); }
void aboutBox() { post(IDM_ABOUT); }
void bookmarksDialog() { post(IDM_ACCEL_BOOKMARKS); }
void helpError() { post(IDM_HELP); }
void autoScrollWarning() { post(IDM_AUTOSCROLL); }

// A new view width whose layout gets no memory: its message comes once the
// resize is over.
void layoutMemoryBox()
{
    const zr::FaultAt noMemory(TestHook::ViewLayout, [] { return true; });
    zw::setViewClientSize(540, int(gViewport.lineHeight) * zb::kVisibleLines + 7);
}

// The third recent entry is a book removed since it was read.
void openError() { post(IDM_RECENT_FIRST + 2); }

const Opener kOpeners[] = {
    {"OpenDialog", openDialog, false},       {"OpenButton", openButton, false},
    {"FontKey", fontKey, false},             {"ColourButton", colourButton, false},
    {"Settings", settingsDialog, false},     {"GoTo", goToDialog, false},
    {"Find", findDialog, false},             {"Bookmarks", bookmarksDialog, false},
    {"About", aboutBox, false},              {"OpenErrorBox", openError, false},
    {"HelpErrorBox", helpError, false},      {"AutoScrollWarning", autoScrollWarning, true},
    {"LayoutMemoryBox", layoutMemoryBox, false},
};

class ModalCommands : public zb::BookTest, public testing::WithParamInterface<Opener> {
protected:
    void TearDown() override
    {
        zw::restoreDefaultLook();
        zb::BookTest::TearDown();
    }
};

TEST_P(ModalCommands, NothingElseOpensOrReplacesTheBookWhileADialogIsUp)
{
    ASSERT_FALSE(helpFileBesideExe()) << "the help command would open the viewer";
    const std::string bookA = zb::sentenceLines(300, "Первая");
    ASSERT_TRUE(DeleteFileA(openNew("gone.txt", zb::sentenceLines(10, "Третья")).c_str()));
    openNew("b.txt", zb::sentenceLines(300, "Вторая"));
    const std::string pathA = openNew("a.txt", bookA);
    ASSERT_EQ(zb::recentList().size(), 3u);
    ASSERT_EQ(zb::documentText(), bookA);
    if (GetParam().lowView) {
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, int(gViewport.lineHeight) * 2 + 1));
    }

    const bool lowView = GetParam().lowView;
    zd::DialogTally tally([lowView] {
        for (WORD command : kRefusedCommands)
            post(command);
        for (int id : kDialogButtons)
            PostMessageA(GetDlgItem(gApp.panel, id), BM_CLICK, 0, 0);
        if (lowView)
            post(IDM_AUTOSCROLL);
    });
    GetParam().open();
    zw::pump();
    tally.finish();

    EXPECT_EQ(tally.atMarker(), 1) << "while '" << tally.firstCaption() << "' was up";
    EXPECT_EQ(tally.total(), 1) << "dialogs opened at all";
    EXPECT_FALSE(gAutoScroll.autoScrollRunning);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), bookA));
    EXPECT_EQ(std::string(gBook.currentPath), pathA);
    EXPECT_EQ(std::string(gBook.currentFileName), "a.txt");
    EXPECT_EQ(zb::title(), "Zorvaline - a.txt");
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    EXPECT_TRUE(zb::encodingChecked(0));
    EXPECT_TRUE(gBookmarks.empty()) << "a bookmark was added under the dialog";
}

INSTANTIATE_TEST_SUITE_P(Modal, ModalCommands, testing::ValuesIn(kOpeners),
                         [](const testing::TestParamInfo<Opener>& info) { return std::string(info.param.name); });

// A layout for a new width that got no memory while a dialog was up: its
// message waits for that dialog to go, then comes once.
using LayoutMessage = zb::BookTest;

TEST_F(LayoutMessage, WaitsForTheDialogOnScreen)
{
    openNew("a.txt", zb::sentenceLines(300, "Первая"));
    ASSERT_FALSE(gResize.failureShown);
    zd::DialogTally tally([] { PostMessageA(gApp.mainWindow, UM_LAYOUTFAILED, 0, 0); });
    post(IDM_GOTO);
    zw::pump();
    tally.finish();

    EXPECT_EQ(tally.firstCaption(), "Переход по тексту");
    EXPECT_EQ(tally.atMarker(), 1) << "while '" << tally.firstCaption() << "' was up";
    EXPECT_EQ(tally.total(), 2) << "the message, once the dialog had gone";
    EXPECT_TRUE(gResize.failureShown);
}

} // namespace
