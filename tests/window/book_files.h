// Books written by the tests into a folder of their own, the program's
// state around the book on screen, and watchers that answer the program's
// modal dialogs and message boxes from another thread.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zb {

// A new folder under the system's temp path; removed, with every file in
// it, when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& dir() const { return dir_; }
    // Full path of `name` in the folder (a subfolder is made when asked).
    std::string path(const std::string& name) const;
    std::string subfolder(const std::string& name) const;

private:
    std::string dir_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
// The program's folder and zorva.cfg as the narrow calls of the tests name
// them (the tests run in the Russian code page, or with Latin paths).
std::string exeFolderPath();
std::string settingsFilePath();
// Makes the file `size` bytes long without writing its bytes (sparse).
bool setFileSize(const std::string& path, uint64_t size);

// A text in one code page re-written in another (866, 20866 for KOI8-R,
// 1251), by the system's own tables.
std::string recode(const std::string& text, UINT from, UINT to);
// Windows-1251 text and UTF-16, both ways; UTF-8 source literals to UTF-16.
std::wstring wide(const std::string& cp1251);
std::string narrow(const std::wstring& text);
std::wstring wideUtf8(const char* utf8);
inline std::string fromCp1251(const std::string& text, UINT codePage)
{
    return recode(text, 1251, codePage);
}

// "Строка 0000.\r\n": n one-line paragraphs of 14 bytes that end with a
// full stop, so the import keeps every line break and line i starts at
// 14 i. `word` (six letters) tells one book from another.
std::string sentenceLines(int n, const char* word = "Строка");
constexpr uint32_t kSentenceLineBytes = 14;

// Two byte strings compared with a short report: their lengths and where
// they first differ (a plain comparison would print whole books).
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);

// What the window system shows for the book on screen.
std::string title();
std::wstring wideTitle();
std::string documentText();
bool encodingChecked(int position); // 0 ANSI, 1 ASCII, 2 KOI8R, 3 UTF-8, 5 the find option

// The items of the File menu, in menu order.
struct MenuEntry {
    UINT id;
    std::string text;
    bool separator;
};
std::vector<MenuEntry> fileMenu();
std::vector<std::string> recentList(); // gRecentFiles, slot 0 first

// Back to a first start for what the book tests touch: no settings file
// and no settings read, no book, no recent list (and its menu section
// gone), the title and encoding mark of the start.
void forgetBooks();

// Opens `path` without the dialog, as a drop or another copy does: it
// waits its turn as the open command does.
void openByPath(const std::string& path);
// Posts a command to the main window and pumps until it has run.
void command(WORD id);

// Watches on its own thread for visible dialogs (class #32770) of this
// process with the given caption and hands each one to `act`, which must
// close it. Stops when finish() is called or the object goes.
class Watcher {
public:
    Watcher(std::string caption, std::function<void(HWND)> act);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    int finish(); // how many dialogs were handed over

private:
    void run();
    std::string caption_;
    std::function<void(HWND)> act_;
    std::atomic<bool> stop_{false};
    std::atomic<int> seen_{0};
    std::thread thread_;
};

// A message box of the program, as it was found before it was closed.
struct Message {
    std::string text;
    bool stopIcon;
    int buttons; // visible push buttons
    bool exclamationIcon;
    HWND owner;
    bool informationIcon;
    std::wstring wideText; // the text as the wide call reads it
};

// Closes every "Сообщение от Zorvaline" box with OK and keeps what it showed.
class MessageBoxes {
public:
    MessageBoxes();
    std::vector<Message> finish();

private:
    std::mutex mutex_;
    std::vector<Message> found_;
    Watcher watcher_;
};

// Expects that exactly one message was shown, "Ошибка при открытии файла"
// with the stop icon and one button.
void expectOpenError(const std::vector<Message>& shown);

// The settings file beside the exe, read by its format: the fixed part
// as bytes, the position records and the recent paths.
struct SavedRecord {
    uint32_t offset;
    uint32_t size;
    std::string name;
    uint32_t extraCount;
    uint32_t reserved;
    std::vector<uint32_t> extras;
};
struct SavedSettings {
    bool wellFormed = false; // every count and length lies inside the file
    std::string fixed;       // the first 189 bytes
    std::vector<SavedRecord> records;
    std::vector<std::string> recent;
    size_t contentLength = 0; // where the recent-files block ends, when well-formed
};
SavedSettings readSettings();
std::string settingsBytes();
// The record of a name and size, or null.
const SavedRecord* findRecord(const SavedSettings& saved, const std::string& name, uint32_t size);
// The record lives in `saved`: a temporary would leave it dangling.
const SavedRecord* findRecord(SavedSettings&& saved, const std::string& name, uint32_t size) = delete;

// Every book test starts as a first start would: no settings file, no
// book, no recent list; the view 580 pixels wide and 20 lines high.
constexpr int kVisibleLines = 20;
class BookTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes `bytes` as `name` in the test's folder and opens it.
    std::string openNew(const std::string& name, const std::string& bytes);
    TempFolder folder_;
};

// Posts typed characters to a control as the keyboard would.
void typeInto(HWND control, const std::string& text);
// The same for UTF-16 text, as a keyboard of any language types it.
void typeIntoWide(HWND control, const std::wstring& text);
// Waits up to two seconds for a window to be destroyed.
bool waitGone(HWND window);

} // namespace zb
