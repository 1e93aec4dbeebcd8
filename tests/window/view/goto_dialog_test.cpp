// The Go to dialog as the reader meets it: opened from the menu and both
// accelerators, typed into and answered from a watcher thread, with the
// jump checked on the top line, the readout and the back stack.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>

#include "base/app.h"
#include "res/resource.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

// The watcher is given this title to know the dialog by.
const char kCaption[] = "Переход по тексту";

// 1000 lines of 13 bytes, 20 to a page, read from line 300: p percent is
// offset 130 p, the line 10 p; the last page starts at line 981.
class GoTo : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 20 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(1000)));
        // The expected lines rest on 20 to a page. A scroll bar with a maximum of 1000 and a page
        // of 20 stops at 1000 - 20 + 1 = 981, the line the end of the book is expected at.
        ASSERT_EQ(gViewport.visibleLines.load(), 20u);
        zw::dragThumbTo(300);
        ASSERT_EQ(gViewport.topLine.load(), 300u);
        // Dragging the thumb must have pushed nothing, since the tests look for the jump's origin
        // in entry 0.
        ASSERT_EQ(gBackStack.depth, 0u);
    }
};

enum class Open { Menu, KeyG, CtrlG };
enum class Finish { OkButton, EnterKey };

void openDialog(Open how)
{
    switch (how) {
    case Open::Menu:
        zb::command(IDM_GOTO);
        break;
    case Open::KeyG:
        zw::pressKey('G');
        break;
    case Open::CtrlG:
        // Ctrl is held just around the key and let go afterwards, or later keys in the same run
        // would count as Ctrl combinations.
        zw::setModifiers(true, false, false);
        zw::pressKey('G');
        zw::setModifiers(false, false, false);
        break;
    }
}

HWND editOf(HWND dialog)
{
    return GetDlgItem(dialog, IDC_GOTO_PERCENT);
}

std::string editText(HWND dialog)
{
    // Longer text would be cut to 63 characters; the texts typed here are far shorter. Within one
    // process the call also works from the watcher's thread, as it sends WM_GETTEXT to the box.
    char text[64] = {};
    GetWindowTextA(editOf(dialog), text, sizeof text);
    return text;
}

struct Accepted {
    const char* name;
    const char* typed;
    Open open;
    Finish finish;
    uint32_t top;
    const char* percent;
};

// Named in failure messages instead of dumped as bytes.
void PrintTo(const Accepted& c, std::ostream* os)
{
    *os << c.name;
}

const Accepted kAccepted[] = {
    {"Fifty", "50", Open::Menu, Finish::OkButton, 500, "50%"},
    {"LeadingZeros", "007", Open::KeyG, Finish::EnterKey, 70, "7%"},
    {"ZeroIsTheFirstLine", "0", Open::CtrlG, Finish::OkButton, 0, "0%"},
    {"AboveHundredGoesToTheEnd", "250", Open::Menu, Finish::EnterKey, 981, "100%"},
    // Only "0012" is read; all six would be the end.
    {"SixDigitsGiveTheFirstFour", "001299", Open::Menu, Finish::OkButton, 120, "12%"},
    {"FourDigitsThenALetter", "0034x", Open::KeyG, Finish::EnterKey, 340, "34%"},
};

class GoToAccepted : public GoTo, public testing::WithParamInterface<Accepted> {};

TEST_P(GoToAccepted, JumpsAndPushesTheLineItLeft)
{
    const Accepted& c = GetParam();
    // Atomic because the callback sets them on the watcher's thread while this thread is inside
    // the dialog's loop.
    std::atomic<bool> startedEmpty{false}, focusInBox{false}, closed{false};
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        startedEmpty = editText(dialog).empty();
        GUITHREADINFO info = {};
        // GetGUIThreadInfo fails unless the size is filled in; the focus window would then stay
        // null and the check fail.
        info.cbSize = sizeof info;
        // GetFocus would tell of the calling thread, the watcher's, so the dialog's thread is
        // asked about by its id.
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
        focusInBox = info.hwndFocus == editOf(dialog);
        zb::typeInto(editOf(dialog), c.typed);
        // Both ways are posted so that they pass through the dialog's own message loop. That loop
        // is what turns Enter in the edit box into the default button; a sent key would go round
        // it.
        if (c.finish == Finish::OkButton)
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        else
            PostMessageA(editOf(dialog), WM_KEYDOWN, VK_RETURN, 1);
        closed = zb::waitGone(dialog);
        // A dialog that refused the text is cancelled, or its loop would hold the test's thread
        // for good.
        if (!closed)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    openDialog(c.open);
    EXPECT_EQ(watcher.finish(), 1);
    EXPECT_TRUE(startedEmpty);
    EXPECT_TRUE(focusInBox);
    EXPECT_TRUE(closed);
    zw::pump();
    zw::expectShown(c.top, c.percent);
    ASSERT_EQ(gBackStack.depth, 1u);
    // The stack keeps byte offsets, not line numbers: 300 * 13 = 3900.
    EXPECT_EQ(gBackStack.entries[0], 300 * zw::kNumberedLineBytes) << "the offset of line 300";
    // Back returns to where the jump started.
    zb::command(IDM_BACK);
    EXPECT_EQ(gViewport.topLine.load(), 300u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, GoToAccepted, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

// Texts refused by OK: the dialog stays with the text as typed.
const char* const kRefused[] = {"", " 5", "-5", "5%", "4x"};

// "4x" is refused though "0034x" is accepted: there the letter comes after the four characters
// that are read, here it is among them.
class GoToRefused : public GoTo, public testing::WithParamInterface<const char*> {};

TEST_P(GoToRefused, KeepsTheDialogOpenUntilCancelled)
{
    const std::string typed = GetParam();
    std::atomic<bool> stayed{false};
    std::string shown;
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        // Sent, not posted, so OK has been handled when the check runs.
        for (char ch : typed)
            SendMessageA(editOf(dialog), WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        // Checked after OK has been handled and before the cancel below, which is there to let the
        // test go on.
        stayed = IsWindowVisible(dialog) != FALSE;
        shown = editText(dialog);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // Collects message boxes during the attempt, so a complaint about the text would fail the test
    // instead of waiting for an answer.
    zb::MessageBoxes messages;
    openDialog(Open::Menu);
    EXPECT_EQ(watcher.finish(), 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(shown, typed);
    EXPECT_TRUE(messages.finish().empty()) << "refused silently";
    zw::expectShown(300, "30%");
    EXPECT_EQ(gBackStack.depth, 0u);
}

std::string refusedName(const testing::TestParamInfo<const char*>& info)
{
    // In the order of kRefused and picked by index, so a text added there needs a name at the same
    // place here, or the index runs past the array.
    const char* const names[] = {"Empty", "LeadingSpace", "Minus", "PercentSign", "Letter"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Texts, GoToRefused, testing::ValuesIn(kRefused), refusedName);

struct Leave {
    const char* name;
    void (*leave)(HWND dialog);
};

// gtest finds this by the argument's type, so it must stay in the same namespace as Leave.
void PrintTo(const Leave& c, std::ostream* os)
{
    *os << c.name;
}

// Esc is posted to the edit box for the dialog's loop to translate, like Enter above. SC_CLOSE is
// the command that the title bar's close box sends.
const Leave kLeaves[] = {
    {"CancelButton",
     [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(d, IDCANCEL))); }},
    {"EscKey", [](HWND d) { PostMessageA(GetDlgItem(d, IDC_GOTO_PERCENT), WM_KEYDOWN, VK_ESCAPE, 1); }},
    {"CloseBox", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
};

class GoToLeave : public GoTo, public testing::WithParamInterface<Leave> {};

TEST_P(GoToLeave, ChangesNothingWithANumberTyped)
{
    std::atomic<bool> closed{false};
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        for (char ch : std::string("50"))
            SendMessageA(editOf(dialog), WM_CHAR, WPARAM(ch), 1);
        GetParam().leave(dialog);
        closed = zb::waitGone(dialog);
        if (!closed)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    openDialog(Open::CtrlG);
    EXPECT_EQ(watcher.finish(), 1);
    EXPECT_TRUE(closed);
    zw::pump();
    zw::expectShown(300, "30%");
    EXPECT_EQ(gBackStack.depth, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, GoToLeave, testing::ValuesIn(kLeaves),
                         [](const testing::TestParamInfo<Leave>& info) { return std::string(info.param.name); });

TEST_F(GoTo, DialogStandsOverTheViewAtItsTemplatePlace)
{
    // A template's place and size are those of the dialog's client area.
    RECT expected = {29, 56, 29 + 142, 56 + 51};
    RECT client = {};
    POINT origin = {0, 0}, viewOrigin = {0, 0};
    ClientToScreen(gApp.view, &viewOrigin);
    zb::Watcher watcher(kCaption, [&](HWND dialog) {
        MapDialogRect(dialog, &expected);
        // Maps the client corner (0, 0), so neither the caption nor the border counts in the
        // distance from the view's corner.
        ClientToScreen(dialog, &origin);
        GetClientRect(dialog, &client);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    openDialog(Open::Menu);
    ASSERT_EQ(watcher.finish(), 1);
    EXPECT_EQ(origin.x - viewOrigin.x, expected.left) << "from the view, not the main window";
    EXPECT_EQ(origin.y - viewOrigin.y, expected.top);
    EXPECT_EQ(client.right, expected.right - expected.left);
    EXPECT_EQ(client.bottom, expected.bottom - expected.top);
}

} // namespace
