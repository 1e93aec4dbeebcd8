// Books whose paths Windows-1251 cannot hold, and books in folders named in
// Russian: every road in, the title, the recent list and the settings file's
// bytes for them.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/command_line.h"
#include "shell/recent_menu.h"
#include "shell/settings.h"
#include "shell/single_copy.h"
#include "tests/support/zip_writer.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/viewport.h"

namespace {

// The settings file's bytes for a path: Windows-1251 when it holds every
// character, else byte 01 and UTF-8; written here from the system's tables.
std::string expectedStored(const std::wstring& path)
{
    // With WC_NO_BEST_FIT_CHARS a character without an exact match sets lossy instead of turning
    // into a look-alike. The é of "café" therefore takes a path to the UTF-8 form rather than
    // being stored as a plain e.
    BOOL lossy = FALSE;
    char narrow[4096] = {};
    // The length is given explicitly, so n counts no terminating zero and the string is built from
    // exactly n bytes.
    const int n = WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, path.data(), int(path.size()), narrow,
                                      sizeof narrow, nullptr, &lossy);
    if (!lossy)
        return std::string(narrow, size_t(n));
    const int m = WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), narrow, sizeof narrow, nullptr,
                                      nullptr);
    return "\x01" + std::string(narrow, size_t(m));
}

// Writes books under names the A calls may not be able to spell, notes what it made, and removes
// it again after the base class has torn down.
class UnicodeNames : public zb::BookTest {
protected:
    // A book written with the wide calls, in a subfolder of the test's folder.
    std::wstring writeBook(const std::wstring& folder, const std::wstring& name, const std::string& bytes)
    {
        const std::wstring dir = zb::wide(folder_.dir()) + L"\\" + folder;
        // The result is ignored because the folder may exist already: the first two rows of kNames
        // share one. Only the last level is made, so the test's own folder must be there.
        CreateDirectoryW(dir.c_str(), nullptr);
        const std::wstring path = dir + L"\\" + name;
        // Opened with no sharing, so the handle has to be closed before the program can open the
        // book.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
        // The file goes in ahead of its folder, since RemoveDirectoryW fails on a folder that
        // still holds something. With two books in one folder the first try at removing it fails
        // and the second entry, after the second book, succeeds.
        made_.push_back(path);
        made_.push_back(dir);
        return path;
    }

    void TearDown() override
    {
        zb::BookTest::TearDown();
        // The folder's own clean-up reads names through the A calls.
        for (const std::wstring& path : made_) {
            // An entry may be a file or a folder, so both calls are tried and the one of the wrong
            // kind simply fails.
            DeleteFileW(path.c_str());
            RemoveDirectoryW(path.c_str());
        }
    }

    // As the program ends and starts again: its place saved, then only the
    // settings file known.
    void restart()
    {
        // The saved bytes are held in memory across forgetBooks and written back, so loadSettings
        // reads exactly what saveSettings wrote.
        std::strcpy(gBook.previousFileName, gBook.currentFileName);
        saveSettings();
        const std::string bytes = zb::settingsBytes();
        zb::forgetBooks();
        zb::writeFile(zb::settingsFilePath(), bytes);
        loadSettings();
        updateRecentFiles("");
    }

    std::vector<std::wstring> made_;
};

// Looks the item up by command id within the first submenu. With no such item the zeroed buffer
// comes back as an empty string.
std::wstring recentItemText(int slot)
{
    wchar_t text[1024] = {};
    GetMenuStringW(GetSubMenu(gApp.menu, 0), UINT(IDM_RECENT_FIRST + slot), text, 1024, MF_BYCOMMAND);
    return text;
}

struct NameCase {
    const char* what;
    const char* folder; // UTF-8
    const char* name;
    // Whether the whole path, folder included, needs byte 01 and UTF-8.
    bool marked;
};

// In the last row only the folder falls outside Windows-1251: the path is marked, while the bare
// name "livre.txt" is stored narrow.
const NameCase kNames[] = {
    {"a Russian folder", u8"Мои книги", u8"Война и мир.txt", false},
    {"Greek letters and a check mark", u8"Мои книги", u8"Αλφα βήτα ✓.txt", true},
    {"an accented Latin letter", u8"café", u8"livre.txt", true},
};

TEST_F(UnicodeNames, ABookOpensFromTheCommandLineAndFromTheRecentListAfterARestart)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.what);
        const std::string text = zb::sentenceLines(500, "Юникод");
        const std::wstring name = zb::wideUtf8(c.name);
        const std::wstring path = writeBook(zb::wideUtf8(c.folder), name, text);
        const std::string stored = expectedStored(path);
        // Checks the helper against the table before the program's bytes are compared with it. The
        // path includes the test's folder, so the unmarked row needs that folder to fit
        // Windows-1251 too.
        EXPECT_EQ(stored[0] == '\x01', c.marked);

        readCommandLine((L"\"" + path + L"\"").c_str());
        zb::MessageBoxes messages;
        EXPECT_TRUE(openStartBook());
        EXPECT_TRUE(messages.finish().empty());
        EXPECT_EQ(zb::wideTitle(), L"Zorvaline - " + name);
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), text));
        EXPECT_EQ(std::string(gBook.currentPath), stored);
        EXPECT_EQ(recentItemText(0), path);
        // Moves away from the start of the book, so that the comparison after the restart shows a
        // restored place and not merely a fresh opening.
        zw::dragThumbTo(40);
        const uint32_t place = gViewport.readingOffset;

        restart();
        const zb::SavedSettings saved = zb::readSettings();
        ASSERT_FALSE(saved.recent.empty());
        EXPECT_EQ(saved.recent[0], stored) << "the recent entry, byte for byte";
        // Records are looked up by bare file name and size in bytes, not by path, so the name is
        // converted on its own here.
        EXPECT_NE(zb::findRecord(saved, expectedStored(name), uint32_t(text.size())), nullptr)
            << "the record's name, byte for byte";
        EXPECT_EQ(recentItemText(0), path);
        zb::command(IDM_RECENT_FIRST);
        EXPECT_EQ(zb::wideTitle(), L"Zorvaline - " + name);
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), text));
        EXPECT_EQ(gViewport.readingOffset, place);
        zb::forgetBooks();
    }
}

HDROP wideDrop(const std::wstring& path)
{
    // The two extra characters are the zero that ends the name and the one that ends the list;
    // GHND zeroes the block, so neither is written. A path of 20 characters takes 20 + 22 * 2 = 64
    // bytes.
    const SIZE_T bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // An offset in bytes from the start of the block: the names begin right behind the header.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(drop + 1);
    path.copy(names, path.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// The two books have different texts and titles, so the checks on the second cannot pass on what
// the first left behind.
TEST_F(UnicodeNames, ADropAndAnotherCopyHandTheWholeNameOver)
{
    const std::string dropped = zb::sentenceLines(30, "Брошен");
    const std::string handed = zb::sentenceLines(30, "Вручен");
    const std::wstring dropPath = writeBook(zb::wideUtf8(u8"Ελληνικά"), zb::wideUtf8(u8"σταγόνα ✓.txt"), dropped);
    const std::wstring handPath = writeBook(zb::wideUtf8(u8"Қазақ"), zb::wideUtf8(u8"кітап.txt"), handed);

    const std::wstring dropTitle = zb::wideUtf8(u8"Zorvaline - σταγόνα ✓.txt");
    const std::wstring handTitle = zb::wideUtf8(u8"Zorvaline - кітап.txt");
    zb::MessageBoxes messages;
    SendMessageW(gApp.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(wideDrop(dropPath)), 0);
    zw::pump();
    EXPECT_EQ(zb::wideTitle(), dropTitle);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), dropped));

    COPYDATASTRUCT data = {};
    data.dwData = kOpenBookText;
    // Counted in bytes and with the terminating zero: a path of 30 characters gives 62.
    data.cbData = DWORD((handPath.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(handPath.c_str());
    // Sent and not posted, as WM_COPYDATA lends its data only for the length of the call.
    EXPECT_NE(SendMessageW(gApp.mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    zw::pump();
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::wideTitle(), handTitle);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), handed));
    // The file's name fits Windows-1251; the Kazakh folder is what makes the path marked.
    EXPECT_EQ(std::string(gBook.currentPath), expectedStored(handPath));
}

TEST_F(UnicodeNames, AnArchivesEntryNamedInGreekKeepsItsNameInTheTitleKeyAndRecentList)
{
    const std::string text = zb::sentenceLines(40, "Омега1");
    ZipMember member;
    member.name = u8"Ωμέγα.txt";
    member.data = text;
    // Bit 11 of a ZIP entry's flags says that its name is UTF-8.
    member.flags = 0x800;
    ZipPlan plan;
    plan.files = {member};
    const std::wstring path = writeBook(L"архивы", L"полка.zip", writeZip(plan).bytes);
    const std::wstring entry = zb::wideUtf8(u8"Ωμέγα.txt");

    zb::MessageBoxes messages;
    readCommandLine((L"\"" + path + L"\"").c_str());
    EXPECT_TRUE(openStartBook());
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::wideTitle(), L"Zorvaline - " + entry);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), text));
    // The Windows-1251 archive name and the Greek entry make one marked key.
    EXPECT_EQ(std::string(gBook.currentFileName), expectedStored(L"полка.zip\\" + entry));
    // The path is converted as one string, so byte 01 stands once at its front and the Russian
    // folder and archive names are UTF-8 as well.
    EXPECT_EQ(std::string(gBook.currentPath), expectedStored(path + L"\\" + entry));

    restart();
    EXPECT_EQ(recentItemText(0), path + L"\\" + entry);
    zb::command(IDM_RECENT_FIRST);
    EXPECT_EQ(zb::wideTitle(), L"Zorvaline - " + entry);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), text));
}

} // namespace
