/*
 * Puts books on disk for the tests, reads back what the program shows of them, and answers its
 * modal dialogs from a second thread. A test writes a file into its TempFolder, opens it with
 * requestOpen and a pump, then compares the title, the menus, gDocument or the parsed settings
 * file. A modal dialog holds the main thread in its own loop, so a Watcher has to be running
 * before the dialog opens; MessageBoxes builds on it and notes what a box showed before posting
 * OK. The program's state is global, so BookTest calls forgetBooks both before and after a test.
 */
#include "tests/window/book_files.h"
#include "tests/window/dialog_support.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/app.h"
#include "persist/recent_files.h"
#include "persist/settings_file.h"
#include "shell/book.h"
#include "shell/pending_open.h"
#include "shell/recent_menu.h"
#include "shell/settings.h"
#include "tests/window/harness.h"
#include "view/bookmarks.h"
#include "view/document.h"
#include "view/viewport.h"

namespace zb {

namespace {

// Works depth first, because RemoveDirectoryA takes only an empty folder. A file that cannot be
// deleted is reported and the walk goes on, so the rest is still removed.
void removeTree(const std::string& dir)
{
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // The search also returns the folder itself and its parent; following them would
            // recurse without end or leave the tree.
            if (name == "." || name == "..")
                continue;
            const std::string path = dir + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path);
            } else {
                // DeleteFileA refuses a read-only file, so the attribute goes first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileA(path.c_str()))
                    ADD_FAILURE() << "cannot delete " << path << ", error " << GetLastError();
            }
        } while (FindNextFileA(search, &found));
        // An open search keeps a handle on the folder, so it is closed before the folder is
        // removed.
        FindClose(search);
    }
    if (!RemoveDirectoryA(dir.c_str()))
        ADD_FAILURE() << "cannot remove " << dir << ", error " << GetLastError();
}

} // namespace

TempFolder::TempFolder()
{
    // Shared by all objects of the run: two folders made within one tick still get different
    // names.
    static int made = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    // Wine reuses process ids from run to run: the tick count keeps a
    // folder that an interrupted run left from being taken again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "zorva_books_%lu_%lu_%d", GetCurrentProcessId(), GetTickCount(), ++made);
        dir_ = std::string(temp) + name;
        // CreateDirectoryA fails for a name that exists, so success means a new, empty folder;
        // after a failure the next turn tries another count.
        if (CreateDirectoryA(dir_.c_str(), nullptr))
            return;
    }
    ADD_FAILURE() << "cannot make a folder like " << dir_;
}

TempFolder::~TempFolder()
{
    // The open dialog leaves the chosen folder as the current directory,
    // which cannot be removed.
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    SetCurrentDirectoryA(temp);
    removeTree(dir_);
}

std::string TempFolder::path(const std::string& name) const
{
    return dir_ + "\\" + name;
}

// Asking twice for one name gives the same path: the second CreateDirectoryA fails and its result
// is not looked at.
std::string TempFolder::subfolder(const std::string& name) const
{
    const std::string sub = path(name);
    CreateDirectoryA(sub.c_str(), nullptr);
    return sub;
}

// Replaces a file of the same name. A failed assertion ends only this function, so a caller that
// must not go on has to check for it.
void writeFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    // Nothing is written for an empty book; written stays 0 and equals the size below.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    // Closed before the assertion, which would return from here with the handle still open.
    CloseHandle(file);
    ASSERT_TRUE(ok && written == bytes.size()) << path;
}

namespace {

std::string narrowOf(const wchar_t* wide)
{
    // Room for two bytes per character, as a double-byte code page may need.
    char narrow[MAX_PATH * 2] = {};
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, int(sizeof narrow), nullptr, nullptr))
        narrow[0] = '\0';
    return narrow;
}

} // namespace

std::string exeFolderPath() { return narrowOf(gApp.exeFolderW); }
std::string settingsFilePath() { return narrowOf(gApp.settingsPathW); }

// A missing file and an empty one both give an empty string. Sharing for writing lets the open
// succeed while another handle is writing, provided that handle shares reading.
std::string readFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // Cuts the string to what was really read, so a failed read does not pass zero bytes off as
    // content.
    bytes.resize(read);
    return bytes;
}

// Needs an existing file, and moves its end: a size below the present one cuts the file.
bool setFileSize(const std::string& path, uint64_t size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    const bool ok = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// Goes through UTF-16, since the system converts only between a code page and wide text.
std::string recode(const std::string& text, UINT from, UINT to)
{
    // Both conversion calls treat a length of zero as an error.
    if (text.empty())
        return text;
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(from, 0, text.data(), int(text.size()), &wide[0], int(wide.size()));
    // Two bytes per UTF-16 unit are enough for single-byte and double-byte code pages, and for
    // Cyrillic in UTF-8.
    std::string out(size_t(n) * 2, '\0');
    const int m = WideCharToMultiByte(to, 0, wide.data(), n, &out[0], int(out.size()), nullptr, nullptr);
    out.resize(size_t(m));
    return out;
}

// One byte of code page 1251 makes one UTF-16 unit, so the input's length is enough. For empty
// input the call returns 0 and the result is empty.
std::wstring wide(const std::string& cp1251)
{
    std::wstring out(cp1251.size(), L'\0');
    const int n = MultiByteToWideChar(1251, 0, cp1251.data(), int(cp1251.size()), &out[0], int(out.size()));
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

// A character that 1251 lacks becomes a similar or default one, so the loss shows up as a
// different text.
std::string narrow(const std::wstring& text)
{
    std::string out(text.size() * 2, '\0');
    const int n = WideCharToMultiByte(1251, 0, text.data(), int(text.size()), &out[0], int(out.size()), nullptr, nullptr);
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

// The byte count is an upper bound for the UTF-16 units: six Cyrillic letters take 12 bytes and
// make 6 units, and the result is then cut to 6.
std::wstring wideUtf8(const char* utf8)
{
    std::wstring out(std::strlen(utf8), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, int(out.size()), &out[0], int(out.size()));
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

std::string sentenceLines(int n, const char* word)
{
    // Counted in bytes, so the letters have to be single-byte ones. A line is then 6 + 1 + 4 + 1 +
    // 2 = 14 bytes, which holds up to n = 10000; the number 10000 itself would take a fifth digit.
    EXPECT_EQ(std::strlen(word), 6u);
    std::string text;
    char line[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%s %04d.\r\n", word, i);
        text += line;
    }
    return text;
}

testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    // When one string begins the other, this stops at the shorter length: "abc" and "abcd" differ
    // at 3, with the excerpts "" and "d". substr accepts a position equal to the length.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const auto excerpt = [at](const std::string& s) {
        return testing::PrintToString(s.substr(at, 24));
    };
    return testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ": " << excerpt(actual)
                                       << " instead of " << excerpt(expected);
}

std::string title()
{
    return zd::windowText(gApp.mainWindow);
}

std::wstring wideTitle()
{
    // What the caption shows, read without a message that an ANSI window
    // would answer through the code page.
    wchar_t text[512] = {};
    InternalGetWindowText(gApp.mainWindow, text, 512);
    return text;
}

std::string documentText()
{
    // Built from the length, so zero bytes inside the document are kept.
    return std::string(reinterpret_cast<const char*>(gDocument.bytes), gDocument.length);
}

bool encodingChecked(int position)
{
    // The position has to exist: for a missing item GetMenuState returns -1, whose bits include
    // MF_CHECKED.
    return (GetMenuState(GetSubMenu(gApp.menu, 1), UINT(position), MF_BYPOSITION) & MF_CHECKED) != 0;
}

std::vector<MenuEntry> fileMenu()
{
    HMENU file = GetSubMenu(gApp.menu, 0);
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
        // Set up anew for each item, because GetMenuItemInfoA overwrites cch with the length of
        // the text it returned.
        MENUITEMINFOA info = {};
        char text[512] = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(file, UINT(i), TRUE, &info);
        entries.push_back({info.wID, text, (info.fType & MFT_SEPARATOR) != 0});
    }
    return entries;
}

std::vector<std::string> recentList()
{
    std::vector<std::string> list;
    // Also bounded by the number of slots, so a count larger than the array does not lead past its
    // end.
    for (uint32_t i = 0; i < gRecentFiles.count && i < kRecentSlots; ++i)
        list.emplace_back(gRecentFiles.slots[i]);
    return list;
}

void forgetBooks()
{
    DeleteFileA(settingsFilePath().c_str());
    gSettingsFile = SettingsFile{};
    gRecentFiles = RecentFiles{};
    updateRecentFiles("");
    gBook = BookState{};
    gBookmarks.clear();
    gOptions.findEncoding = true;
    // The caption belongs to the window and is not touched by resetting the structures above.
    SetWindowTextA(gApp.mainWindow, "Zorvaline - Без имени");
    showEncodingMarks();
}

void openByPath(const std::string& path)
{
    // Strictly less, which leaves a byte for the terminating zero.
    ASSERT_LT(path.size(), size_t(kPathBytes));
    requestOpen(path.c_str());
    zw::pump();
}

void BookTest::SetUp()
{
    forgetBooks();
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, kVisibleLines * int(gViewport.lineHeight) + 7));
}

// folder_ is a member and is destroyed after this, so the book is dropped before its file is
// deleted.
void BookTest::TearDown()
{
    forgetBooks();
}

std::string BookTest::openNew(const std::string& name, const std::string& bytes)
{
    const std::string path = folder_.path(name);
    writeFile(path, bytes);
    openByPath(path);
    return path;
}

// A command that opens a modal dialog does not return from the pump until the dialog closes, so
// whatever closes it must be started before this call.
void command(WORD id)
{
    PostMessageA(gApp.mainWindow, WM_COMMAND, id, 0);
    zw::pump();
}

namespace {

struct Candidates {
    DWORD process;
    std::vector<HWND> found;
};

// EnumWindows walks the top-level windows of every process, hence the comparison of process ids.
// Returning TRUE keeps it going, so several open dialogs are all collected.
BOOL CALLBACK collectDialogs(HWND window, LPARAM lParam)
{
    Candidates& c = *reinterpret_cast<Candidates*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (process == c.process && std::strcmp(cls, "#32770") == 0 && IsWindowVisible(window))
        c.found.push_back(window);
    return TRUE;
}

} // namespace

Watcher::Watcher(std::string caption, std::function<void(HWND)> act)
    : caption_(std::move(caption)), act_(std::move(act))
{
    // Started in the body, when stop_, seen_ and the two arguments are already initialised for
    // run() to use.
    thread_ = std::thread([this] { run(); });
}

Watcher::~Watcher()
{
    finish();
}

// May be called again: the thread is then no longer joinable and the same count comes back. The
// join pumps no messages, so the dialogs should be closed by now; an act_ still sending to one
// would wait for the thread that is joining.
int Watcher::finish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    return seen_;
}

void Watcher::run()
{
    // A dialog stays in the enumeration until it has closed, so those already handled are
    // remembered; otherwise the next round would act on them again.
    std::vector<HWND> handled;
    while (!stop_) {
        Candidates c = {GetCurrentProcessId(), {}};
        EnumWindows(collectDialogs, LPARAM(&c));
        for (HWND window : c.found) {
            bool done = false;
            for (HWND h : handled)
                done = done || h == window;
            if (done || caption_ != zd::windowText(window))
                continue;
            handled.push_back(window);
            // Let the dialog finish its initialisation first.
            Sleep(50);
            act_(window);
            ++seen_;
        }
        Sleep(10);
    }
}

namespace {

struct BoxParts {
    std::string text;
    std::wstring wideText;
    HICON icon = nullptr;
    int buttons = 0;
};

BOOL CALLBACK collectBoxParts(HWND child, LPARAM lParam)
{
    BoxParts& parts = *reinterpret_cast<BoxParts*>(lParam);
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    // Hidden children are not part of what the user sees, so they count neither as buttons nor as
    // text.
    if (!IsWindowVisible(child))
        return TRUE;
    if (lstrcmpiA(cls, "Button") == 0) {
        ++parts.buttons;
    } else if (lstrcmpiA(cls, "Static") == 0) {
        // The type bits tell the static that holds the icon from those with text; several texts
        // are joined in child order.
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            parts.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        } else {
            parts.text += zd::windowText(child);
            parts.wideText += zd::wideWindowText(child);
        }
    }
    return TRUE;
}

} // namespace

// watcher_ is the last member: its thread starts when mutex_ and found_ exist, and is joined
// before they are destroyed.
MessageBoxes::MessageBoxes()
    : watcher_("Сообщение от Zorvaline", [this](HWND box) {
          BoxParts parts;
          EnumChildWindows(box, collectBoxParts, LPARAM(&parts));
          {
              std::lock_guard<std::mutex> lock(mutex_);
              // LoadIconA with a null instance returns the shared system icon, so comparing
              // handles tells which one the box shows. The test for null keeps a box without an
              // icon from matching a failed load.
              found_.push_back({parts.text, parts.icon && parts.icon == LoadIconA(nullptr, IDI_HAND), parts.buttons,
                                parts.icon && parts.icon == LoadIconA(nullptr, IDI_EXCLAMATION),
                                GetWindow(box, GW_OWNER), parts.icon && parts.icon == LoadIconA(nullptr, IDI_ASTERISK),
                                parts.wideText});
          }
          // Everything is read before this, since the box goes once it handles the command.
          // Posting keeps this thread from waiting for that.
          PostMessageA(box, WM_COMMAND, IDOK, 0);
      })
{
}

std::vector<Message> MessageBoxes::finish()
{
    // Joined first, so a box that is just being recorded is in the copy.
    watcher_.finish();
    std::lock_guard<std::mutex> lock(mutex_);
    return found_;
}

void expectOpenError(const std::vector<Message>& shown)
{
    // Fatal, because the lines below read element 0.
    ASSERT_EQ(shown.size(), 1u) << "one message box";
    EXPECT_EQ(shown[0].text, "Ошибка при открытии файла");
    EXPECT_TRUE(shown[0].stopIcon);
    EXPECT_EQ(shown[0].buttons, 1);
}

std::string settingsBytes()
{
    return readFile(settingsFilePath());
}

namespace {

// Lowest byte first: 34 12 00 00 in hex gives 0x1234. The cast keeps bytes from 0x80 up from being
// sign-extended. The caller makes sure that four bytes are there.
uint32_t dwordAt(const std::string& bytes, size_t at)
{
    const auto b = [&](size_t k) { return uint32_t(static_cast<unsigned char>(bytes[at + k])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

} // namespace

// Walks the file with one position and checks each length before using it. At the first that does
// not fit it returns what was read so far, with wellFormed still false.
SavedSettings readSettings()
{
    SavedSettings saved;
    const std::string bytes = settingsBytes();
    // 189 fixed bytes and the four of the record count.
    if (bytes.size() < 193)
        return saved;
    saved.fixed = bytes.substr(0, 189);
    size_t at = 189;
    // Compares with what is left instead of adding to the position, which could wrap; the first
    // test keeps the subtraction from going below zero.
    const auto holds = [&](size_t length) { return at <= bytes.size() && length <= bytes.size() - at; };
    const uint32_t records = dwordAt(bytes, at);
    at += 4;
    for (uint32_t r = 0; r < records; ++r) {
        if (!holds(12))
            return saved;
        const uint32_t head = dwordAt(bytes, at);
        // The head length counts its own three numbers, 12 bytes, and then the name: for "ab" it
        // is 14 and the name is 14 - 12 = 2 bytes. Eight more bytes follow the head, the count of
        // extras and the reserved number.
        if (head < 12 || !holds(uint64_t(head) + 8))
            return saved;
        SavedRecord record{dwordAt(bytes, at + 4), dwordAt(bytes, at + 8), bytes.substr(at + 12, head - 12),
                           dwordAt(bytes, at + head), dwordAt(bytes, at + head + 4), {}};
        at += head + 8;
        if (!holds(4 * uint64_t(record.extraCount)))
            return saved;
        for (uint32_t k = 0; k < record.extraCount; ++k)
            record.extras.push_back(dwordAt(bytes, at + 4 * size_t(k)));
        at += 4 * size_t(record.extraCount);
        saved.records.push_back(record);
    }
    if (!holds(4))
        return saved;
    const uint32_t entries = dwordAt(bytes, at);
    at += 4;
    for (uint32_t e = 0; e < entries; ++e) {
        if (!holds(4))
            return saved;
        const uint32_t length = dwordAt(bytes, at);
        // The length includes its own four bytes: a path of 10 bytes is stored with 14, and 4
        // means an empty path. Anything smaller would make the subtraction below wrap.
        if (length < 4 || !holds(length))
            return saved;
        saved.recent.push_back(bytes.substr(at + 4, length - 4));
        at += length;
    }
    // Reached only when every record and path fitted; bytes after this position are not looked at.
    saved.wellFormed = true;
    saved.contentLength = at;
    return saved;
}

const SavedRecord* findRecord(const SavedSettings& saved, const std::string& name, uint32_t size)
{
    for (const SavedRecord& record : saved.records)
        if (record.name == name && record.size == size)
            return &record;
    return nullptr;
}

void typeInto(HWND control, const std::string& text)
{
    // The cast matters for Cyrillic letters, which are negative as plain char and would be
    // sign-extended in wParam.
    for (char c : text)
        PostMessageA(control, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

void typeIntoWide(HWND control, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(control, WM_CHAR, WPARAM(c), 1);
}

// Sleeps without pumping, so it belongs on another thread than the window's own, which has to be
// free to destroy it.
bool waitGone(HWND window)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (IsWindow(window) && std::chrono::steady_clock::now() < deadline)
        Sleep(5);
    // Looks once more, so a window that went during the last pause still counts as gone.
    return !IsWindow(window);
}

} // namespace zb
