// The main window's menu as loaded from the resources, its title, and the
// accelerator table as the message loop applies it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

// Looks the item up by its zero-based position, since separators and popups have no command id to
// ask by. The text comes back raw, with the & before the mnemonic letter and the tab before the
// shortcut label, so expected strings must spell both. If the lookup fails the zeroed buffer
// yields an empty string.
std::string menuText(HMENU menu, int position)
{
    char text[128] = {};
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// Returns the MFT_ flags of the item at a zero-based position. A failed call leaves the zeroed
// fType, which reads as a plain text item: neither a separator nor right-justified.
UINT menuType(HMENU menu, int position)
{
    MENUITEMINFOA info = {};
    // GetMenuItemInfo checks the structure's size and fails without it.
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoA(menu, UINT(position), TRUE, &info);
    return info.fType;
}

// Reads the live window and not a saved state, so it holds only while no book has been opened in
// this process.
TEST(MainWindow, TitleNamesNoBookYet)
{
    char title[128] = {};
    GetWindowTextA(gApp.mainWindow, title, sizeof title);
    EXPECT_STREQ(title, "Zorvaline - Без имени");
    EXPECT_EQ(GetMenu(gApp.mainWindow), gApp.menu);
}

// Checks a recorded snapshot of the start, not the present window, so what other tests put on
// screen does not disturb it.
TEST(MainWindow, FirstStartShowsTheWelcomeTextAtTheTopLeft)
{
    const zw::StartState& start = zw::startState();
    EXPECT_EQ(start.focus, gApp.mainWindow);
    EXPECT_EQ(start.window, (RECT{0, 0, 600, 300}));
    // The About text's lines, CR LF between them and none after the last.
    const std::string& text = start.document;
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(text.rfind("Zorvaline", 0), 0u);
    // The CR LF on both sides makes the phrase a whole line of its own, neither the first nor the
    // last.
    EXPECT_NE(text.find("\r\nПрограмма для чтения электронных книг\r\n"), std::string::npos);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    EXPECT_GE(start.lineCount, 3u);
    EXPECT_EQ(start.topLine, 0u);
    EXPECT_EQ(start.scroll.min, 0);
    // The scroll range includes both ends, so 0 to lineCount holds lineCount + 1 positions.
    EXPECT_EQ(start.scroll.max, int(start.lineCount));
    EXPECT_EQ(start.scroll.pos, 0);
    // The page is capped at the whole range. With 10 lines and room for 19, max is 10 and the page
    // is min(19, 11) = 11, which leaves the thumb nowhere to go.
    EXPECT_EQ(start.scroll.page, std::min(start.visibleLines, start.lineCount + 1));
    EXPECT_EQ(start.percent, "100%") << "the welcome text fits the first window";
}

// The count is asserted before the loop because the positions 0 to 5 are then taken as given. Each
// title must match in order, mnemonic included.
TEST(Menu, TopLevelWithHelpAtTheRight)
{
    HMENU menu = GetMenu(gApp.mainWindow);
    ASSERT_EQ(GetMenuItemCount(menu), 6);
    const char* const texts[] = {"&Файл", "&Кодировка", "&Вид", "С&ервис", "К&нига", "&Справка"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menuText(menu, i), texts[i]);
        // A non-null submenu shows that the entry opens a popup and is not a command itself.
        EXPECT_NE(GetSubMenu(menu, i), nullptr);
        const bool right = (menuType(menu, i) & MFT_RIGHTJUSTIFY) != 0;
        // Compared as booleans, so it fails both when Help is not at the right and when another
        // entry is.
        EXPECT_EQ(right, i == 5);
    }
}

// One expected menu line. For a separator the id is never compared, because the test moves on
// before reaching it.
struct Item {
    const char* text; // null for a separator
    UINT id;
};

// One popup of the menu bar. The name becomes the end of the test's name, so it must be unique and
// made of letters and digits; position is the popup's zero-based place in the bar.
struct SubMenuCase {
    const char* name;
    int position;
    std::vector<Item> items;
};

class MenuItems : public testing::TestWithParam<SubMenuCase> {};

// Walks one popup item by item against its expected list, in order. It reads the live menu, so the
// ANSI encoding must be current and the find-encoding option on when it runs.
TEST_P(MenuItems, TextsCommandsAndStates)
{
    HMENU sub = GetSubMenu(GetMenu(gApp.mainWindow), GetParam().position);
    ASSERT_NE(sub, nullptr);
    const std::vector<Item>& items = GetParam().items;
    // Asserted, not expected: with a different count the positions below would no longer pair up
    // with the list.
    ASSERT_EQ(GetMenuItemCount(sub), int(items.size()));
    for (int i = 0; i < int(items.size()); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i);
        const UINT state = GetMenuState(sub, UINT(i), MF_BYPOSITION);
        if (!items[i].text) {
            EXPECT_NE(menuType(sub, i) & MFT_SEPARATOR, 0u);
            continue;
        }
        EXPECT_EQ(menuText(sub, i), items[i].text);
        EXPECT_EQ(GetMenuItemID(sub, i), items[i].id);
        EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED), 0u);
        // Only the current encoding, ANSI at the start, carries a mark,
        // and the find-encoding option, on by default.
        const bool checked = (state & MF_CHECKED) != 0;
        // An equality and not a one-way check: the two marked items must have their mark, and the
        // others must have none.
        EXPECT_EQ(checked, items[i].id == IDM_ENC_ANSI || items[i].id == IDM_ENC_AUTO);
    }
}

// Text after the tab is only a label and does not make the key work. Insert, Left and Right are
// labelled here, yet the accelerator cases below expect the table to give nothing for them. A
// change to the menu resource, even in the order of items, needs the same change here.
const SubMenuCase kSubMenus[] = {
    {"File", 0, {{"&Открыть...\tCtrl+O", IDM_OPEN}, {nullptr, 0}, {"В&ыход", IDM_EXIT}}},
    {"Encoding",
     1,
     {{"ANSI\tA", IDM_ENC_ANSI},
      {"ASCII\tS", IDM_ENC_ASCII},
      {"KOI8R\tK", IDM_ENC_KOI8R},
      {"UTF-8\tU", IDM_ENC_UTF8},
      {nullptr, 0},
      {"Определять кодировку", IDM_ENC_AUTO}}},
    {"View",
     2,
     {{"Во весь &экран\tF11", IDM_FULLSCREEN},
      {"&Ночной режим\tN", IDM_NIGHT},
      {nullptr, 0},
      {"Шрифт &крупнее\tCtrl++", IDM_FONT_BIGGER},
      {"Шрифт &мельче\tCtrl+-", IDM_FONT_SMALLER}}},
    {"Tools",
     3,
     {{"Изменить &шрифт...\tCtrl+T", IDM_FONT},
      {"Изменить &фон...", IDM_BACKGROUND},
      {nullptr, 0},
      {"Автопрокрутка\tInsert", IDM_AUTOSCROLL},
      {"Медленнее\tLeft", IDM_SLOWER},
      {"Быстрее\tRight", IDM_FASTER},
      {nullptr, 0},
      {"&Перейти...\tCtrl+G", IDM_GOTO},
      {"Вернуться\tCtrl+Z", IDM_BACK},
      {nullptr, 0},
      {"&Найти...\tCtrl+F", IDM_FIND},
      {"Найти далее\tF3", IDM_FIND_NEXT},
      {"Найти ранее\tShift+F3", IDM_FIND_PREVIOUS},
      {"Найти &все...\tCtrl+Shift+F", IDM_FIND_ALL},
      {nullptr, 0},
      {"Н&астройки...\tCtrl+P", IDM_SETTINGS}}},
    {"Book",
     4,
     {{"&Содержание...\tC", IDM_CONTENTS},
      {"Сл&едующая глава\tCtrl+PgDn", IDM_NEXT_CHAPTER},
      {"&Предыдущая глава\tCtrl+PgUp", IDM_PREV_CHAPTER},
      {nullptr, 0},
      {"&Добавить закладку\tCtrl+D", IDM_ADD_BOOKMARK},
      {"&Закладки...\tCtrl+B", IDM_BOOKMARKS}}},
    {"Help", 5, {{"Вызов справки\tF1", IDM_HELP}, {"О программе...", IDM_ABOUT}}},
};

INSTANTIATE_TEST_SUITE_P(SubMenus, MenuItems, testing::ValuesIn(kSubMenus),
                         [](const testing::TestParamInfo<SubMenuCase>& info) { return std::string(info.param.name); });

// A hidden window that only records the commands it is sent, so that the
// accelerator table can be asked what a key gives without acting on it.
class CommandSink {
public:
    // Registering the class succeeds only for the first sink in the process. Later sinks find the
    // name already registered, and their window is created from that same class, so the result of
    // RegisterClass is not checked.
    CommandSink()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZorvaTestCommandSink";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                  nullptr);
        // The list outlives each sink, so it is emptied here, after the window exists; otherwise
        // commands of the previous case would count in this one.
        received().clear();
    }
    ~CommandSink() { DestroyWindow(window_); }
    HWND window() const { return window_; }
    // Static because the window procedure is a plain callback with no object to reach. Sinks
    // therefore share one list, and two alive at once would mix their commands.
    static std::vector<WPARAM>& received()
    {
        static std::vector<WPARAM> commands;
        return commands;
    }

private:
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        // TranslateAccelerator can send either message. A system command is stored with its high
        // word set to 0xFFFF, so it cannot pass for an accelerator's WM_COMMAND, whose high word
        // is 1: SC_CLOSE, 0xF060, is kept as 0xFFFFF060.
        if (m == WM_COMMAND || m == WM_SYSCOMMAND)
            received().push_back(m == WM_COMMAND ? wp : 0xFFFF0000u | wp);
        // Messages must still reach the default handling: window creation fails if WM_NCCREATE is
        // not answered with TRUE.
        return DefWindowProcA(w, m, wp, lp);
    }
    HWND window_;
};

// One key press and what the table should make of it. With Alt down and Ctrl up Windows sends
// WM_SYSKEYDOWN, so message has to agree with alt. Letter keys are virtual key codes, which equal
// the capital letters.
struct KeyCase {
    const char* name;
    UINT message;
    WPARAM key;
    bool ctrl, shift, alt;
    WORD command; // 0: the table gives nothing
};

class Accelerators : public testing::TestWithParam<KeyCase> {
protected:
    // Leaves no modifier held for the next test, however this one ended.
    void TearDown() override { zw::setModifiers(false, false, false); }
};

// Asks the table directly, without the message loop. TranslateAccelerator sends the command to the
// sink before it returns, so the list can be read at once with no pumping.
TEST_P(Accelerators, GiveTheirCommandForExactlyTheirModifiers)
{
    const KeyCase& c = GetParam();
    CommandSink sink;
    // Must come before the translation: a key message carries no Ctrl or Shift, and
    // TranslateAccelerator takes them from the keyboard state.
    zw::setModifiers(c.ctrl, c.shift, c.alt);
    // As the keyboard makes it: repeat count 1, the Alt bit with Alt down.
    MSG msg = {};
    msg.hwnd = sink.window();
    msg.message = c.message;
    msg.wParam = c.key;
    // Bit 29 is the context code, set while Alt is held: 0x20000001 with Alt, 1 without.
    msg.lParam = 1 | (c.alt ? (1 << 29) : 0);
    const int translated = TranslateAcceleratorA(sink.window(), gApp.accelerators, &msg);
    zw::setModifiers(false, false, false);
    if (c.command) {
        EXPECT_TRUE(translated);
        // High word 1: the command comes from an accelerator.
        EXPECT_EQ(CommandSink::received(), std::vector<WPARAM>{MAKEWPARAM(c.command, 1)});
    } else {
        EXPECT_FALSE(translated);
        // Also checked apart from the return value, so a command sent in spite of it would be
        // noticed.
        EXPECT_TRUE(CommandSink::received().empty());
    }
}

// Keys that work are set beside near misses with another modifier, since an entry must match its
// modifiers exactly. O, P, T, G, F, D and B work alone and with Ctrl; Z and the chapter keys need
// Ctrl; S, U, N and C lose their command with it. The main plus key takes Ctrl with or without
// Shift, while minus refuses Shift.
const KeyCase kKeyCases[] = {
    {"O", WM_KEYDOWN, 'O', false, false, false, IDM_ACCEL_OPEN},
    {"CtrlO", WM_KEYDOWN, 'O', true, false, false, IDM_ACCEL_OPEN},
    {"ShiftO", WM_KEYDOWN, 'O', false, true, false, 0},
    {"AltO", WM_SYSKEYDOWN, 'O', false, false, true, 0},
    {"CtrlShiftO", WM_KEYDOWN, 'O', true, true, false, 0},
    {"Z", WM_KEYDOWN, 'Z', false, false, false, 0},
    {"CtrlZ", WM_KEYDOWN, 'Z', true, false, false, IDM_ACCEL_BACK},
    {"ShiftCtrlZ", WM_KEYDOWN, 'Z', true, true, false, 0},
    {"S", WM_KEYDOWN, 'S', false, false, false, IDM_ACCEL_ENC_ASCII},
    {"CtrlS", WM_KEYDOWN, 'S', true, false, false, 0},
    {"A", WM_KEYDOWN, 'A', false, false, false, IDM_ACCEL_ENC_ANSI},
    {"ShiftA", WM_KEYDOWN, 'A', false, true, false, 0},
    {"K", WM_KEYDOWN, 'K', false, false, false, IDM_ACCEL_ENC_KOI8R},
    {"U", WM_KEYDOWN, 'U', false, false, false, IDM_ACCEL_ENC_UTF8},
    {"CtrlU", WM_KEYDOWN, 'U', true, false, false, 0},
    {"P", WM_KEYDOWN, 'P', false, false, false, IDM_ACCEL_SETTINGS},
    {"CtrlP", WM_KEYDOWN, 'P', true, false, false, IDM_ACCEL_SETTINGS},
    {"T", WM_KEYDOWN, 'T', false, false, false, IDM_ACCEL_FONT},
    {"CtrlT", WM_KEYDOWN, 'T', true, false, false, IDM_ACCEL_FONT},
    {"AltT", WM_SYSKEYDOWN, 'T', false, false, true, 0},
    {"G", WM_KEYDOWN, 'G', false, false, false, IDM_ACCEL_GOTO},
    {"CtrlG", WM_KEYDOWN, 'G', true, false, false, IDM_ACCEL_GOTO},
    {"F", WM_KEYDOWN, 'F', false, false, false, IDM_ACCEL_FIND},
    {"CtrlF", WM_KEYDOWN, 'F', true, false, false, IDM_ACCEL_FIND},
    {"ShiftF", WM_KEYDOWN, 'F', false, true, false, 0},
    {"CtrlShiftF", WM_KEYDOWN, 'F', true, true, false, IDM_ACCEL_FIND_ALL},
    {"AltShiftF", WM_SYSKEYDOWN, 'F', false, true, true, 0},
    {"F3", WM_KEYDOWN, VK_F3, false, false, false, IDM_ACCEL_FIND_NEXT},
    {"ShiftF3", WM_KEYDOWN, VK_F3, false, true, false, IDM_ACCEL_FIND_PREVIOUS},
    {"CtrlF3", WM_KEYDOWN, VK_F3, true, false, false, 0},
    {"CtrlShiftF3", WM_KEYDOWN, VK_F3, true, true, false, 0},
    {"F1", WM_KEYDOWN, VK_F1, false, false, false, IDM_ACCEL_HELP},
    {"CtrlF1", WM_KEYDOWN, VK_F1, true, false, false, 0},
    {"F11", WM_KEYDOWN, VK_F11, false, false, false, IDM_ACCEL_FULLSCREEN},
    {"CtrlF11", WM_KEYDOWN, VK_F11, true, false, false, 0},
    {"N", WM_KEYDOWN, 'N', false, false, false, IDM_ACCEL_NIGHT},
    {"CtrlN", WM_KEYDOWN, 'N', true, false, false, 0},
    {"CtrlEquals", WM_KEYDOWN, VK_OEM_PLUS, true, false, false, IDM_ACCEL_FONT_BIGGER},
    {"CtrlShiftEquals", WM_KEYDOWN, VK_OEM_PLUS, true, true, false, IDM_ACCEL_FONT_BIGGER},
    {"CtrlNumpadPlus", WM_KEYDOWN, VK_ADD, true, false, false, IDM_ACCEL_FONT_BIGGER},
    {"Equals", WM_KEYDOWN, VK_OEM_PLUS, false, false, false, 0},
    {"NumpadPlus", WM_KEYDOWN, VK_ADD, false, false, false, 0},
    {"CtrlMinus", WM_KEYDOWN, VK_OEM_MINUS, true, false, false, IDM_ACCEL_FONT_SMALLER},
    {"CtrlNumpadMinus", WM_KEYDOWN, VK_SUBTRACT, true, false, false, IDM_ACCEL_FONT_SMALLER},
    {"CtrlShiftMinus", WM_KEYDOWN, VK_OEM_MINUS, true, true, false, 0},
    {"Minus", WM_KEYDOWN, VK_OEM_MINUS, false, false, false, 0},
    {"C", WM_KEYDOWN, 'C', false, false, false, IDM_ACCEL_CONTENTS},
    {"CtrlC", WM_KEYDOWN, 'C', true, false, false, 0},
    {"CtrlPageDown", WM_KEYDOWN, VK_NEXT, true, false, false, IDM_ACCEL_NEXT_CHAPTER},
    {"CtrlPageUp", WM_KEYDOWN, VK_PRIOR, true, false, false, IDM_ACCEL_PREV_CHAPTER},
    {"CtrlShiftPageDown", WM_KEYDOWN, VK_NEXT, true, true, false, 0},
    {"D", WM_KEYDOWN, 'D', false, false, false, IDM_ACCEL_ADD_BOOKMARK},
    {"CtrlD", WM_KEYDOWN, 'D', true, false, false, IDM_ACCEL_ADD_BOOKMARK},
    {"ShiftD", WM_KEYDOWN, 'D', false, true, false, 0},
    {"B", WM_KEYDOWN, 'B', false, false, false, IDM_ACCEL_BOOKMARKS},
    {"CtrlB", WM_KEYDOWN, 'B', true, false, false, IDM_ACCEL_BOOKMARKS},
    {"CtrlShiftB", WM_KEYDOWN, 'B', true, true, false, 0},
    // Read by the keyboard handling, not by the table.
    {"Escape", WM_KEYDOWN, VK_ESCAPE, false, false, false, 0},
    {"Insert", WM_KEYDOWN, VK_INSERT, false, false, false, 0},
    {"Left", WM_KEYDOWN, VK_LEFT, false, false, false, 0},
    {"Right", WM_KEYDOWN, VK_RIGHT, false, false, false, 0},
    {"PageDown", WM_KEYDOWN, VK_NEXT, false, false, false, 0},
    {"PageUp", WM_KEYDOWN, VK_PRIOR, false, false, false, 0},
    {"X", WM_KEYDOWN, 'X', false, false, false, 0},
    // The key-up of O is no second command.
    {"OReleased", WM_KEYUP, 'O', false, false, false, 0},
};

// The name ends the test's name, where gtest allows no signs, hence CtrlEquals and not the sign
// itself.
INSTANTIATE_TEST_SUITE_P(Keys, Accelerators, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Through the program's own loop: a page down, then the key; Back returns.
class AcceleratorLoop : public testing::Test {
protected:
    // Starts each test one page into a 300-line document, so that there is a place to go back
    // from. A view 30 lines high, with 7 pixels over, moves by 29 on a page down, keeping one line
    // of the previous page.
    void SetUp() override
    {
        // An ASSERT inside a helper ends only the helper; this wrapper ends SetUp too, and gtest
        // then skips the test body.
        ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, 30 * int(gViewport.lineHeight) + 7));
        ASSERT_NO_FATAL_FAILURE(zw::showDocument(zw::numberedLines(300)));
        zw::pressKey(VK_NEXT);
        ASSERT_EQ(gViewport.topLine.load(), 29u);
    }
    void TearDown() override
    {
        zw::setModifiers(false, false, false);
        // One test moves the focus to a panel button; later tests should find it back on the main
        // window.
        SetFocus(gApp.mainWindow);
    }

    // The keys are posted, not sent, because accelerators are applied to messages the loop takes
    // from the queue; a sent message would go straight to the window procedure. The modifier is
    // set first and held until the loop has ended, since it is read during translation. The loop
    // must return the same value it was given.
    static void keyThroughLoop(HWND target, WPARAM key, bool ctrl)
    {
        zw::setModifiers(ctrl, false, false);
        PostMessageA(target, WM_KEYDOWN, key, 1);
        // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat
        // count.
        PostMessageA(target, WM_KEYUP, key, LPARAM(0xC0000001u));
        EXPECT_EQ(zw::runProgramLoopOver(42), 42);
        zw::setModifiers(false, false, false);
    }
};

TEST_F(AcceleratorLoop, CtrlZGoesBack)
{
    keyThroughLoop(gApp.mainWindow, 'Z', true);
    zw::expectShown(0, "0%");
}

TEST_F(AcceleratorLoop, ZAloneDoesNothing)
{
    keyThroughLoop(gApp.mainWindow, 'Z', false);
    zw::expectShown(29, "9%");
}

// Keyboard input goes to the focused window, so here the message is addressed to the button and
// not to the main window. The loop has to apply the table to it all the same.
TEST_F(AcceleratorLoop, CtrlZGoesBackWhileAPanelButtonHasTheFocus)
{
    HWND button = GetDlgItem(gApp.panel, IDC_TB_OPEN);
    SetFocus(button);
    // Without the focus really on the button the test would prove nothing about this case, so it
    // stops here.
    ASSERT_EQ(GetFocus(), button);
    keyThroughLoop(button, 'Z', true);
    zw::expectShown(0, "0%");
}

} // namespace
