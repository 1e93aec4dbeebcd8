// The main window: its creation, the routing of messages and commands to
// the parts that handle them, and the shutdown.
#include "shell/main_window.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "autoscroll/control.h"
#include "autoscroll/half_screen.h"
#include "autoscroll/speed_controls.h"
#include "autoscroll/view_hooks.h"
#include "autoscroll/wave.h"
#include "base/app.h"
#include "base/command.h"
#include "base/dpi.h"
#include "base/messages.h"
#include "base/modal_turn.h"
#include "res/resource.h"
#include "shell/about_box.h"
#include "shell/book.h"
#include "shell/command_line.h"
#include "shell/ctl3d.h"
#include "shell/display_scaling.h"
#include "shell/dropped_files.h"
#include "shell/full_screen.h"
#include "shell/help.h"
#include "shell/pending_open.h"
#include "shell/recent_menu.h"
#include "shell/settings.h"
#include "shell/settings_dialog.h"
#include "shell/single_copy.h"
#include "shell/toolbar.h"
#include "shell/view_menu.h"
#include "shell/welcome.h"
#include "view/bookmarks.h"
#include "view/bookmarks_dialog.h"
#include "view/chapter_scan.h"
#include "view/contents_dialog.h"
#include "view/document.h"
#include "view/find.h"
#include "view/find_all.h"
#include "view/font.h"
#include "view/goto_dialog.h"
#include "view/navigation.h"
#include "view/night_page.h"
#include "view/resize.h"
#include "view/view_window.h"

namespace {

void exitProgram(WORD) { DestroyWindow(gApp.mainWindow); }
void slower(WORD) { scrollSlower(); }
void faster(WORD) { scrollFaster(); }
void open(WORD) { openBook(); }
void openRecentFile(WORD command) { openRecent(command - IDM_RECENT_FIRST); }
void font(WORD) { chooseFont(); }
void background(WORD) { chooseBackground(); }
void autoScroll(WORD) { toggleAutoScroll(); }
void back(WORD) { onBack(); }
void goTo(WORD) { onGoTo(); }
void find(WORD) { onFind(); }
void findNext(WORD) { onFindNext(); }
void findPrevious(WORD) { onFindPrevious(); }

void reencode(WORD command)
{
    switch (command) {
    case IDM_ENC_ASCII:
    case IDM_ACCEL_ENC_ASCII:
        reencodeBook(TextEncoding::Ascii);
        break;
    case IDM_ENC_KOI8R:
    case IDM_ACCEL_ENC_KOI8R:
        reencodeBook(TextEncoding::Koi8r);
        break;
    case IDM_ENC_UTF8:
    case IDM_ACCEL_ENC_UTF8:
        reencodeBook(TextEncoding::Utf8);
        break;
    // IDM_ENC_ANSI and IDM_ACCEL_ENC_ANSI land here, as does an id in the routed ranges that has
    // no case above.
    default:
        reencodeBook(TextEncoding::Ansi);
        break;
    }
}

void findEncoding(WORD) { toggleFindEncoding(); }
void night(WORD) { onNightCommand(); }
void fullScreen(WORD) { toggleFullScreen(); }
void fontBigger(WORD) { onFontStep(true); }
void fontSmaller(WORD) { onFontStep(false); }

// The book's commands do nothing on the welcome text.
template <void (*Command)()>
void forABook(WORD)
{
    if (gBook.bookLoaded)
        Command();
}
void settings(WORD) { runSettingsDialog(); }
void about(WORD) { runAboutBox(); }
void help(WORD) { openHelp(); }

// A command that opens a dialog or replaces the book: refused while another
// runs, and once it ends the keys go to the page, not to a toolbar button.
template <void (*Command)(WORD)>
void oneAtATime(WORD command)
{
    const ModalTurn turn;
    if (!turn.granted())
        return;
    // The page stands still while the reader is busy with a dialog.
    holdAutoScroll();
    Command(command);
    releaseAutoScroll();
    SetFocus(gApp.mainWindow);
}

// A command that opens nothing but changes the page under a dialog's feet:
// refused while a dialog or message box is up, and nothing else held.
template <void (*Command)(WORD)>
void notUnderDialog(WORD command)
{
    const ModalTurn turn;
    if (turn.granted())
        Command(command);
}

// A run of command ids, both ends included, and the function that receives the id; a single
// command has first equal to last.
struct CommandRoute {
    WORD first;
    WORD last;
    void (*handler)(WORD command);
};

const CommandRoute kCommandRoutes[] = {
    {IDM_EXIT, IDM_EXIT, exitProgram},
    {IDM_OPEN, IDM_OPEN, oneAtATime<open>},
    {IDM_ACCEL_OPEN, IDM_ACCEL_OPEN, oneAtATime<open>},
    {IDM_RECENT_FIRST, IDM_RECENT_LAST, oneAtATime<openRecentFile>},
    {IDM_FONT, IDM_FONT, oneAtATime<font>},
    {IDM_ACCEL_FONT, IDM_ACCEL_FONT, oneAtATime<font>},
    {IDM_BACKGROUND, IDM_BACKGROUND, oneAtATime<background>},
    {IDM_SETTINGS, IDM_SETTINGS, oneAtATime<settings>},
    {IDM_ACCEL_SETTINGS, IDM_ACCEL_SETTINGS, oneAtATime<settings>},
    {IDM_AUTOSCROLL, IDM_AUTOSCROLL, autoScroll},
    {IDM_POPUP_AUTOSCROLL, IDM_POPUP_AUTOSCROLL, autoScroll},
    {IDM_SLOWER, IDM_SLOWER, slower},
    {IDM_FASTER, IDM_FASTER, faster},
    {IDM_ENC_ANSI, IDM_ENC_UTF8, oneAtATime<reencode>},
    {IDM_ACCEL_ENC_ANSI, IDM_ACCEL_ENC_UTF8, oneAtATime<reencode>},
    {IDM_ENC_AUTO, IDM_ENC_AUTO, findEncoding},
    {IDM_GOTO, IDM_GOTO, oneAtATime<goTo>},
    {IDM_ACCEL_GOTO, IDM_ACCEL_GOTO, oneAtATime<goTo>},
    {IDM_BACK, IDM_BACK, back},
    {IDM_ACCEL_BACK, IDM_ACCEL_BACK, back},
    // These may open the dialog or the message box of a text not found.
    {IDM_FIND, IDM_FIND, oneAtATime<find>},
    {IDM_ACCEL_FIND, IDM_ACCEL_FIND, oneAtATime<find>},
    {IDM_FIND_NEXT, IDM_FIND_NEXT, oneAtATime<findNext>},
    {IDM_ACCEL_FIND_NEXT, IDM_ACCEL_FIND_NEXT, oneAtATime<findNext>},
    {IDM_FIND_PREVIOUS, IDM_FIND_PREVIOUS, oneAtATime<findPrevious>},
    {IDM_ACCEL_FIND_PREVIOUS, IDM_ACCEL_FIND_PREVIOUS, oneAtATime<findPrevious>},
    {IDM_FIND_ALL, IDM_FIND_ALL, oneAtATime<forABook<onFindAll>>},
    {IDM_ACCEL_FIND_ALL, IDM_ACCEL_FIND_ALL, oneAtATime<forABook<onFindAll>>},
    // Those without a dialog wait for one on screen too: they move the page under it.
    {IDM_CONTENTS, IDM_CONTENTS, oneAtATime<forABook<onContents>>},
    {IDM_ACCEL_CONTENTS, IDM_ACCEL_CONTENTS, oneAtATime<forABook<onContents>>},
    {IDM_NEXT_CHAPTER, IDM_NEXT_CHAPTER, oneAtATime<forABook<onNextChapter>>},
    {IDM_ACCEL_NEXT_CHAPTER, IDM_ACCEL_NEXT_CHAPTER, oneAtATime<forABook<onNextChapter>>},
    {IDM_PREV_CHAPTER, IDM_PREV_CHAPTER, oneAtATime<forABook<onPreviousChapter>>},
    {IDM_ACCEL_PREV_CHAPTER, IDM_ACCEL_PREV_CHAPTER, oneAtATime<forABook<onPreviousChapter>>},
    // Adding may bring up the message of a full list.
    {IDM_ADD_BOOKMARK, IDM_ADD_BOOKMARK, oneAtATime<forABook<onAddBookmark>>},
    {IDM_ACCEL_ADD_BOOKMARK, IDM_ACCEL_ADD_BOOKMARK, oneAtATime<forABook<onAddBookmark>>},
    {IDM_BOOKMARKS, IDM_BOOKMARKS, oneAtATime<forABook<onBookmarks>>},
    {IDM_ACCEL_BOOKMARKS, IDM_ACCEL_BOOKMARKS, oneAtATime<forABook<onBookmarks>>},
    {IDM_HELP, IDM_HELP, oneAtATime<help>},
    {IDM_ACCEL_HELP, IDM_ACCEL_HELP, oneAtATime<help>},
    {IDM_ABOUT, IDM_ABOUT, oneAtATime<about>},
    {IDM_FULLSCREEN, IDM_FULLSCREEN, notUnderDialog<fullScreen>},
    {IDM_ACCEL_FULLSCREEN, IDM_ACCEL_FULLSCREEN, notUnderDialog<fullScreen>},
    {IDM_POPUP_LEAVE_FULLSCREEN, IDM_POPUP_LEAVE_FULLSCREEN, notUnderDialog<fullScreen>},
    {IDM_NIGHT, IDM_NIGHT, notUnderDialog<night>},
    {IDM_ACCEL_NIGHT, IDM_ACCEL_NIGHT, notUnderDialog<night>},
    {IDM_FONT_BIGGER, IDM_FONT_BIGGER, notUnderDialog<fontBigger>},
    {IDM_ACCEL_FONT_BIGGER, IDM_ACCEL_FONT_BIGGER, notUnderDialog<fontBigger>},
    {IDM_FONT_SMALLER, IDM_FONT_SMALLER, notUnderDialog<fontSmaller>},
    {IDM_ACCEL_FONT_SMALLER, IDM_ACCEL_FONT_SMALLER, notUnderDialog<fontSmaller>},
};

bool onTimer(WPARAM timer)
{
    switch (timer) {
    case kDragLayoutTimer:
        onDragLayoutTimer();
        return true;
    case kFindNoticeTimer:
        onFindNoticeTimer();
        return true;
    case kLostDesktopTimer:
        onLostDesktopTimer(gApp.mainWindow);
        return true;
    case kFullScreenTimer:
        onFullScreenTimer();
        return true;
    default:
        return false;
    }
}

// True means a route was found, not that the command ran: oneAtATime may have refused it, and the
// message still counts as handled.
bool routeCommand(WORD command)
{
    for (const CommandRoute& route : kCommandRoutes) {
        if (command >= route.first && command <= route.last) {
            route.handler(command);
            return true;
        }
    }
    return false;
}

// The speed and auto-scroll keys are commands; the others move the page.
void onKeyDown(WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        routeCommand(IDM_SLOWER);
        return;
    case VK_RIGHT:
        routeCommand(IDM_FASTER);
        return;
    case VK_INSERT:
    case VK_NUMPAD0:
        routeCommand(IDM_AUTOSCROLL);
        return;
    case VK_ESCAPE:
        // Only full screen takes Esc; elsewhere it goes on as before.
        if (gFullScreen.on) {
            routeCommand(IDM_FULLSCREEN);
            return;
        }
        onNavigationKey(key);
        return;
    default:
        onNavigationKey(key);
        return;
    }
}

void onCreate(HWND window)
{
    gApp.mainWindow = window;
    takeCreationDpi(window);
    markMainWindow(window);
    installCommandRouter(routeCommand);
    installViewHooks();
    registerViewClass(gApp.instance);
    registerStatusStripClass(gApp.instance);

    RECT client = {};
    GetClientRect(window, &client);
    gApp.view = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, client.right,
                                client.bottom, window, reinterpret_cast<HMENU>(IDC_VIEW), gApp.instance, nullptr);
    UpdateWindow(gApp.view);

    gApp.panel = CreateDialogParamW(gApp.instance, MAKEINTRESOURCEW(IDD_TOOLBAR), window, ToolbarDlgProc, 0);

    gApp.scrollBar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, client.right - scrollBarWidth(), 0, scrollBarWidth(),
                                     client.bottom, window, reinterpret_cast<HMENU>(IDC_SCROLLBAR), gApp.instance,
                                     nullptr);
    UpdateWindow(gApp.scrollBar);
    createStatusStrip(window);

    // No book yet: ANSI shows checked from the start.
    showEncodingMarks();
    // The default font first: a settings file too short to hold a whole
    // font description leaves it in place.
    setDefaultFontDescription();
    loadSettings();
    setUpFont();
    showTitleBarForPage();
    showViewMarks();
    showWelcomeText();
    updateRecentFiles(gBook.currentPath);
    SetFocus(window);

    DragAcceptFiles(window, TRUE);
    if (!openStartBook() && gOptions.autoOpenLast)
        SendMessageW(window, WM_COMMAND, IDM_RECENT_FIRST, 0);
}

void shutDown()
{
    // A book handed over from now on would be lost with the window.
    unmarkMainWindow(gApp.mainWindow);
    stopTimerForShutdown();
    // The book on screen is recorded under its own name before anything goes.
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
    giveUpStartTurn();
    stopChapterScan();
    stopFindAll();
    releaseLineTable(gLineTable);
    releaseDocumentText(gDocument);
    if (gApp.menu) {
        DestroyMenu(gApp.menu);
        gApp.menu = nullptr;
    }
    unregisterCtl3d();
    PostQuitMessage(0);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        onCreate(window);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        shutDown();
        return 0;
    case WM_ENDSESSION:
        // The process ends after this without WM_DESTROY.
        if (wParam) {
            std::strcpy(gBook.previousFileName, gBook.currentFileName);
            saveSettings();
        }
        return 0;
    case WM_COMMAND:
        if (routeCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_SIZE:
        onMainWindowSize(wParam, lParam);
        return 0;
    case WM_DPICHANGED:
        onDpiChanged(wParam, *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ENTERSIZEMOVE:
        onEnterSizeMove();
        return 0;
    case WM_EXITSIZEMOVE:
        onExitSizeMove();
        return 0;
    case WM_TIMER:
        if (!onTimer(wParam))
            break;
        return 0;
    case UM_LAYOUTFAILED:
        onLayoutFailed();
        return 0;
    case WM_MOUSEWHEEL:
        // With Ctrl the wheel sizes the font and never also scrolls.
        if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL)
            onCtrlWheel(short(HIWORD(wParam)));
        else
            onWheel(wParam);
        return 0;
    case WM_VSCROLL:
        onVerticalScroll(wParam);
        return 0;
    case WM_KEYDOWN:
        onKeyDown(wParam);
        return 0;
    case WM_SETCURSOR:
        if (onFullScreenSetCursor())
            return TRUE;
        break;
    case UM_HALFSHIFT:
        return onHalfShift(wParam, lParam);
    case UM_FRAMESHOW:
        return onFrameShow(lParam);
    case UM_FRAMEHIDE:
        return onFrameHide(lParam);
    case UM_WAVELINE:
        waveStepForward();
        return 0;
    case UM_SYNCVIEW:
        syncViewFromTick();
        return 0;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_COPYDATA:
        return onCopyData(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
    case UM_OPENPENDING:
        // Posted as each modal turn ends: what waited for the turn comes now.
        openPending();
        tellOwedLayoutFailure();
        return 0;
    case UM_CHAPTERSFOUND:
        onChaptersFound(wParam);
        return 0;
    case UM_AUTOSCROLLENDED:
        onAutoScrollEnded();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
