// The common controls the program runs on: its manifest asks for version 6,
// and every control of the window and of its dialogs must still work there.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>

#include "base/app.h"
#include "res/resource.h"
#include "tests/window/harness.h"

namespace {

struct Version {
    DWORD major = 0;
    DWORD minor = 0;
    std::string path;
};

// What the module's own DllGetVersion says, and where it was loaded from.
Version versionOf(HMODULE module)
{
    Version v;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof path);
    v.path = path;
    const auto get = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetVersion")));
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof info;
    if (get && SUCCEEDED(get(&info))) {
        v.major = info.dwMajorVersion;
        v.minor = info.dwMinorVersion;
    }
    return v;
}

// The comctl32 the loader bound the program's imports to.
HMODULE boundCommonControls()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&InitCommonControls), &module);
    return module;
}

// The module holding a control's class procedure. Wine answers GCLP_HMODULE
// of a global class with the creator's instance, so ask the procedure.
bool underWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

HMODULE classModule(HWND window)
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(GetClassLongPtrW(window, GCLP_WNDPROC)), &module);
    return module;
}

HWND panelControl(int id)
{
    return GetDlgItem(gApp.panel, id);
}

TEST(CommonControls, VersionSixIsLoadedAndMakesTheSpeedSlider)
{
    const HMODULE bound = boundCommonControls();
    ASSERT_NE(bound, nullptr);
    const Version v = versionOf(bound);
    // Version 6 lives in the side-by-side store; system32 holds version 5.
    EXPECT_NE(lower(v.path).find("\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::string::npos)
        << "comctl32 from " << v.path;
    // Wine's one comctl32 reports 5.81 from either place; Windows' says 6.
    if (!underWine()) {
        EXPECT_EQ(v.major, 6u) << "comctl32 " << v.major << "." << v.minor << " from " << v.path;
    }
    EXPECT_EQ(classModule(panelControl(IDC_TB_SPEED)), bound) << "the slider's class comes from another comctl32";
    // By name the process finds the same one: no second, older copy is in use.
    EXPECT_EQ(GetModuleHandleA("comctl32.dll"), bound);
}

TEST(CommonControls, SliderTakesItsRangeAndPositionUnderVersionSix)
{
    HWND slider = panelControl(IDC_TB_SPEED);
    const LRESULT min = SendMessageA(slider, TBM_GETRANGEMIN, 0, 0);
    const LRESULT max = SendMessageA(slider, TBM_GETRANGEMAX, 0, 0);
    const LRESULT pos = SendMessageA(slider, TBM_GETPOS, 0, 0);
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(3, 9));
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 3);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 9);
    SendMessageA(slider, TBM_SETPOS, TRUE, 7);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 7);
    SendMessageA(slider, TBM_SETPOS, TRUE, 30);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 9) << "a position past the end is held at the end";
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(min, max));
    SendMessageA(slider, TBM_SETPOS, TRUE, pos);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), pos);
}

TEST(CommonControls, ScrollBarFollowsTheBookUnderVersionSix)
{
    zw::setViewClientSize(400, 200);
    zw::showDocument(zw::numberedLines(300));
    zw::scrollBar(SB_LINEDOWN);
    zw::pump();
    EXPECT_EQ(zw::scrollState().pos, 1);
    zw::scrollBar(SB_PAGEDOWN);
    zw::pump();
    EXPECT_GT(zw::scrollState().pos, 1);
    zw::dragThumbTo(100);
    zw::pump();
    EXPECT_EQ(zw::scrollState().pos, 100);
}

struct ButtonDialog {
    const char* name;
    int button;
    const char* caption;
};

const ButtonDialog kButtonDialogs[] = {
    {"Open", IDC_TB_OPEN, "Открыть"},
    {"Font", IDC_TB_FONT, "Шрифт"},
    {"Colour", IDC_TB_COLOR, "Выбор цвета"},
    {"Settings", IDC_TB_SETTINGS, "Настройки"},
};

class ToolbarDialogs : public testing::TestWithParam<ButtonDialog> {};

// A click on each picture button opens its dialog, whose controls answer.
TEST_P(ToolbarDialogs, OpenFromTheirButtonsUnderVersionSix)
{
    const ButtonDialog& c = GetParam();
    int controls = 0;
    zw::DialogWatcher watcher(c.caption, IDCANCEL, [&controls](HWND dialog) {
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child))
                ++controls;
    });
    SendMessageA(panelControl(c.button), BM_CLICK, 0, 0);
    zw::pump();
    EXPECT_NE(watcher.finish(), nullptr) << "no dialog owned by the main window opened";
    EXPECT_EQ(watcher.caption(), c.caption);
    EXPECT_GE(controls, 2) << "the dialog shows its buttons";
    zw::pump();
    zw::restoreDefaultLook();
}

INSTANTIATE_TEST_SUITE_P(Buttons, ToolbarDialogs, testing::ValuesIn(kButtonDialogs),
                         [](const testing::TestParamInfo<ButtonDialog>& info) { return std::string(info.param.name); });

} // namespace
