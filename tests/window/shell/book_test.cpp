// Opening and re-encoding books through the real main window: files
// written here in Windows-1251, 866 and KOI8-R, opened by the path a recent
// command hands over or through the real open dialog, and the ways an open
// can fail without disturbing the book on screen.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/messages.h"
#include "base/test_hooks.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/pending_open.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "tests/window/test_hooks.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

using Book = zb::BookTest;
constexpr int kVisible = zb::kVisibleLines;

// Everything that names or shows the book on screen, for "nothing changed".
struct Shown {
    Shown()
        : title(zb::title()), bytes(gDocument.bytes), text(zb::documentText()), cells(gLineTable.cells),
          lineCount(gViewport.lineCount), topLine(gViewport.topLine), readingOffset(gViewport.readingOffset),
          path(gBook.currentPath), name(gBook.currentFileName), size(gBook.bookFileSize),
          encoding(gBook.currentEncoding), marks{zb::encodingChecked(0), zb::encodingChecked(1), zb::encodingChecked(2), zb::encodingChecked(3),
                zb::encodingChecked(5)},
          recent(zb::recentList()), menuItems(int(zb::fileMenu().size())), settings(zb::settingsBytes()),
          scroll(zw::scrollState()), percent(zw::percentText())
    {
    }
    std::string title;
    const uint8_t* bytes;
    std::string text;
    const uint32_t* cells;
    uint32_t lineCount, topLine, readingOffset;
    std::string path, name;
    uint32_t size;
    TextEncoding encoding;
    bool marks[5]; // the four encodings, the find option
    std::vector<std::string> recent;
    int menuItems;
    std::string settings;
    zw::ScrollState scroll;
    std::string percent;
};

void expectSame(const Shown& before)
{
    const Shown after;
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.bytes, before.bytes) << "the text on screen was replaced";
    EXPECT_TRUE(zb::sameBytes(after.text, before.text));
    EXPECT_EQ(after.cells, before.cells) << "the layout was replaced";
    EXPECT_EQ(after.lineCount, before.lineCount);
    EXPECT_EQ(after.topLine, before.topLine);
    EXPECT_EQ(after.readingOffset, before.readingOffset);
    EXPECT_EQ(after.path, before.path);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.encoding, before.encoding);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(after.marks[i], before.marks[i]) << "encoding item " << i;
    EXPECT_EQ(after.recent, before.recent);
    EXPECT_EQ(after.menuItems, before.menuItems);
    EXPECT_TRUE(after.settings == before.settings) << "the settings file was rewritten";
    EXPECT_EQ(after.scroll.max, before.scroll.max);
    EXPECT_EQ(after.scroll.pos, before.scroll.pos);
    EXPECT_EQ(after.percent, before.percent);
}

void expectOnlyMark(int position)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zb::encodingChecked(i), i == position) << "encoding item " << i;
}

// --- Opening -------------------------------------------------------------

struct OpenCase {
    const char* name;
    const char* file;
    std::string bytes;
    std::string document; // the reflowed text, worked out by hand
    uint32_t lines;
    const char* percent;
};

// Named in failure messages instead of dumped as bytes.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Hard-wrapped lines joined, an empty line kept, an indented line started
// anew with its TAB as four spaces, the last break a space.
const char kParagraphs[] = "Первая строка\r\nпродолжение.\r\n\r\nВторой абзац\r\n\tс отступом\r\n";
const char kParagraphsShown[] = "Первая строка продолжение.\r\n\r\nВторой абзац\r\n    с отступом ";

const OpenCase kOpenCases[] = {
    {"Paragraphs", "Книга один.txt", kParagraphs, kParagraphsShown, 4, "100%"},
    {"LongBook", "long.txt", zb::sentenceLines(300), zb::sentenceLines(300), 300, "0%"},
    {"EmptyBook", "пустая.txt", "", "", 1, "100%"},
};

class BookOpen : public Book, public testing::WithParamInterface<OpenCase> {};

TEST_P(BookOpen, ShowsTheReflowedFileUnderItsNameWithAnsiMarked)
{
    const OpenCase& c = GetParam();
    zb::MessageBoxes messages;
    const std::string path = openNew(c.file, c.bytes);
    EXPECT_TRUE(messages.finish().empty());

    EXPECT_EQ(zb::title(), std::string("Zorvaline - ") + c.file);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), c.document));
    EXPECT_EQ(gViewport.lineCount.load(), c.lines);
    ASSERT_NO_FATAL_FAILURE(zw::expectShown(0, c.percent));
    EXPECT_EQ(zw::scrollState().page, std::min<unsigned>(kVisible, c.lines + 1));
    expectOnlyMark(0);
    EXPECT_STREQ(gBook.currentPath, path.c_str());
    EXPECT_STREQ(gBook.currentFileName, c.file);
    EXPECT_EQ(gBook.bookFileSize, c.bytes.size());
    EXPECT_TRUE(gBook.bookLoaded);
    EXPECT_EQ(zb::recentList(), std::vector<std::string>{path});
    EXPECT_TRUE(zb::sameBytes(zb::readFile(path), c.bytes)) << "the book is never written";

    // The page shows the first lines and nothing below the last one.
    const zw::Shot page(gApp.view);
    const int lh = int(gViewport.lineHeight);
    const int rows = int(std::min<uint32_t>(c.lines, kVisible));
    if (!c.document.empty()) {
        EXPECT_NE(page.inkLeft(5, 5 + lh, kWhite), -1) << "the first line is drawn";
    }
    EXPECT_TRUE(page.all(0, 5 + rows * lh, page.width(), page.height(), kWhite));
}

INSTANTIATE_TEST_SUITE_P(Books, BookOpen, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The explorer-style dialog keeps the typed name in a combo box; the old
// style in an edit box.
HWND fileNameBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, cmb13);
    return box ? box : GetDlgItem(dialog, edt1);
}

std::string windowText(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST_F(Book, OpensTheFileTypedIntoTheOpenDialog)
{
    const std::string first = folder_.path("Первая.txt");
    const std::string second = folder_.path("Вторая.txt");
    zb::writeFile(first, zb::sentenceLines(50, "Первая"));
    zb::writeFile(second, zb::sentenceLines(60, "Вторая"));

    std::string startedWith;
    std::vector<std::string> types;
    LRESULT typeChosen = -1;
    bool readOnlyBoxShown = true;
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        zb::MessageBoxes messages;
        zb::Watcher dialog("Открыть", [&](HWND d) {
            startedWith = windowText(fileNameBox(d));
            types.clear();
            HWND filter = GetDlgItem(d, cmb1);
            for (LRESULT i = 0; i < SendMessageA(filter, CB_GETCOUNT, 0, 0); ++i) {
                char text[128] = {};
                SendMessageA(filter, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                types.emplace_back(text);
            }
            typeChosen = SendMessageA(filter, CB_GETCURSEL, 0, 0);
            readOnlyBoxShown = IsWindowVisible(GetDlgItem(d, chx1)) != FALSE;
            SetWindowTextA(fileNameBox(d), path.c_str());
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        });
        zb::command(IDM_OPEN);
        EXPECT_EQ(dialog.finish(), 1);
        EXPECT_TRUE(messages.finish().empty());
        EXPECT_STREQ(gBook.currentPath, path.c_str());
        const std::string name = path.substr(path.rfind('\\') + 1);
        EXPECT_STREQ(gBook.currentFileName, name.c_str());
        EXPECT_EQ(zb::title(), "Zorvaline - " + name);
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), zb::readFile(path)));
        expectOnlyMark(0);
        EXPECT_EQ(zb::recentList().front(), path);
    }
    // The second time the dialog started from the book on screen.
    EXPECT_NE(startedWith.find("Первая.txt"), std::string::npos) << startedWith;
    EXPECT_EQ(types, (std::vector<std::string>{"Книги (*.txt, *.zip)", "Текстовые файлы", "Любые файлы"}));
    EXPECT_EQ(typeChosen, 0);
    EXPECT_FALSE(readOnlyBoxShown);
}

TEST_F(Book, CancellingTheOpenDialogChangesNothing)
{
    openNew("книга.txt", zb::sentenceLines(200));
    zw::dragThumbTo(40);
    zb::command(IDM_ENC_KOI8R); // a mark other than the one an open sets
    const Shown before;

    zb::MessageBoxes messages;
    zb::Watcher dialog("Открыть", [](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    zw::pressKey('O'); // the accelerator's route to the open command
    EXPECT_EQ(dialog.finish(), 1);
    EXPECT_TRUE(messages.finish().empty());
    expectSame(before);
}

TEST_F(Book, MissingFileTypedIntoTheDialogShowsTheMessageAndKeepsTheBook)
{
    openNew("книга.txt", zb::sentenceLines(200));
    zw::dragThumbTo(40);
    const Shown before;

    zb::MessageBoxes messages;
    const std::string missing = folder_.path("нет такой.txt");
    zb::Watcher dialog("Открыть", [&](HWND d) {
        SetWindowTextA(fileNameBox(d), missing.c_str());
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    zb::command(IDM_OPEN);
    EXPECT_EQ(dialog.finish(), 1);
    zb::expectOpenError(messages.finish());
    expectSame(before);
}

// --- Re-encoding ---------------------------------------------------------

struct EncodingCase {
    const char* name;
    UINT codePage;
    WORD command;
    int mark;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

const EncodingCase kEncodings[] = {
    {"Koi8r", 20866, IDM_ENC_KOI8R, 2},
    {"Dos866", 866, IDM_ENC_ASCII, 1},
};

// The whole alphabet in short paragraphs, then numbered ones: every
// paragraph fits one line in either reading, so the layouts agree line for
// line and the top line can be compared by its number.
std::string cyrillicBook()
{
    return "АБВГДЕЁЖЗИЙКЛМНОП.\r\nРСТУФХЦЧШЩЪЫЬЭЮЯ.\r\nабвгдеёжзийклмноп.\r\nрстуфхцчшщъыьэюя.\r\n" +
           zb::sentenceLines(200, "Глава ");
}

class Reencode : public Book, public testing::WithParamInterface<EncodingCase> {};

TEST_P(Reencode, ConvertsTheBytesKeepsThePlaceAndMarksTheItem)
{
    const std::string text = cyrillicBook();
    const std::string raw = zb::fromCp1251(text, GetParam().codePage);
    ASSERT_EQ(raw.size(), text.size());
    ASSERT_FALSE(raw == text);
    // Not found by itself, so it opens as Windows-1251.
    zb::command(IDM_ENC_AUTO);
    ASSERT_FALSE(gOptions.findEncoding);
    const std::string path = openNew("перекодировка.txt", raw);
    ASSERT_TRUE(zb::sameBytes(zb::documentText(), raw)) << "opened as Windows-1251: the bytes as they are";
    zw::dragThumbTo(120);
    const uint32_t offset = gViewport.readingOffset;
    ASSERT_EQ(offset, lineStart(gLineTable, 120));
    const std::string titleBefore = zb::title();
    const std::vector<std::string> recentBefore = zb::recentList();
    const std::string settingsBefore = zb::settingsBytes();

    zb::MessageBoxes messages;
    zb::command(GetParam().command);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), text));
    EXPECT_EQ(gBook.currentEncoding, TextEncoding(GetParam().mark));
    expectOnlyMark(GetParam().mark);
    EXPECT_EQ(gViewport.readingOffset.load(), offset);
    EXPECT_EQ(lineStart(gLineTable, gViewport.topLine), offset);
    const std::string percent = std::to_string(uint64_t(offset) * 100 / text.size()) + "%";
    zw::expectShown(120, percent.c_str());

    zb::command(IDM_ENC_ANSI);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), raw)) << "the file's own bytes again";
    expectOnlyMark(0);
    EXPECT_EQ(gViewport.topLine.load(), 120u);
    EXPECT_EQ(gViewport.readingOffset.load(), offset);
    EXPECT_TRUE(messages.finish().empty());

    // Re-encoding neither saves nor renames nor touches the list.
    EXPECT_EQ(zb::title(), titleBefore);
    EXPECT_EQ(zb::recentList(), recentBefore);
    EXPECT_TRUE(zb::settingsBytes() == settingsBefore);
    EXPECT_TRUE(zb::sameBytes(zb::readFile(path), raw)) << "the book is never written";
}

INSTANTIATE_TEST_SUITE_P(Encodings, Reencode, testing::ValuesIn(kEncodings),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST_F(Book, ReencodingTheWelcomeTextShowsTheMessageAndKeepsTheAnsiMark)
{
    releaseDocumentText(gDocument);
    showWelcomeText();
    zw::pump();
    const std::string welcome = zb::documentText();
    ASSERT_TRUE(zb::sameBytes(welcome, zw::startState().document));
    const uint8_t* bytes = gDocument.bytes;

    zb::MessageBoxes messages;
    zb::command(IDM_ENC_KOI8R);
    zb::expectOpenError(messages.finish());
    expectOnlyMark(0);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi) << "the welcome text is never converted";
    EXPECT_EQ(gDocument.bytes, bytes);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), welcome));
    EXPECT_EQ(zb::title(), "Zorvaline - Без имени");
}

TEST_F(Book, OpeningAnotherBookAfterReencodingTakesItAsAnsi)
{
    openNew("koi8.txt", zb::fromCp1251(cyrillicBook(), 20866));
    zb::command(IDM_ENC_KOI8R);
    ASSERT_TRUE(zb::sameBytes(zb::documentText(), cyrillicBook()));

    const std::string other = "Другая книга в Windows-1251.\r\n";
    openNew("другая.txt", other);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), other));
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    expectOnlyMark(0);
}

// --- Books that cannot be opened ----------------------------------------

TEST_F(Book, DeletedRecentBookShowsTheMessageAndTheBookOnScreenStays)
{
    const std::string gone = openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    openNew("вторая.txt", zb::sentenceLines(300, "Вторая"));
    zw::dragThumbTo(40);
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    const Shown before;
    ASSERT_EQ(before.recent.at(1), gone);

    zb::MessageBoxes messages;
    zb::command(IDM_RECENT_FIRST + 1);
    zb::expectOpenError(messages.finish());
    expectSame(before);

    // At exit the book on screen is still recorded under its own name.
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* record = zb::findRecord(saved, "вторая.txt", 300 * zb::kSentenceLineBytes);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->offset, 40 * zb::kSentenceLineBytes);
}

// Books that can be read but not written: each opens, reads again in
// another encoding and comes back at its place, and is never written. A
// handle the set-up returns is held until the case is over.
struct ReadOnlyCase {
    const char* name;
    HANDLE (*hold)(const std::string& path);
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.name;
}

HANDLE holdFile(const std::string& path, DWORD access, DWORD share)
{
    HANDLE held =
        CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    return held;
}

const ReadOnlyCase kReadOnly[] = {
    // Wine run as root writes such a file all the same; Windows does not.
    {"ReadOnlyAttribute",
     [](const std::string& path) {
         EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
         return INVALID_HANDLE_VALUE;
     }},
    {"HeldByAReaderSharingOnlyReading",
     [](const std::string& path) { return holdFile(path, GENERIC_READ, FILE_SHARE_READ); }},
    {"OpenInAnEditorSharingReading",
     [](const std::string& path) { return holdFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ); }},
};

class BookReadOnly : public Book, public testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(BookReadOnly, OpensReadsAgainAndComesBackAtItsPlace)
{
    const std::string bytes = zb::sentenceLines(300, "Только");
    const std::string path = folder_.path("только чтение.txt");
    zb::writeFile(path, bytes);
    HANDLE held = GetParam().hold(path);

    zb::MessageBoxes messages;
    zb::openByPath(path);
    EXPECT_EQ(zb::title(), "Zorvaline - только чтение.txt");
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), bytes));
    zw::dragThumbTo(40);
    zb::command(IDM_ENC_KOI8R);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), zb::recode(bytes, 20866, 1251)));
    EXPECT_TRUE(zb::encodingChecked(2));
    EXPECT_EQ(gViewport.topLine.load(), 40u);
    openNew("другая.txt", zb::sentenceLines(50, "Другая"));
    zb::command(IDM_RECENT_FIRST + 1);
    EXPECT_EQ(zb::title(), "Zorvaline - только чтение.txt");
    EXPECT_EQ(gViewport.topLine.load(), 40u);
    EXPECT_TRUE(messages.finish().empty());

    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(zb::sameBytes(zb::readFile(path), bytes)) << "the book is never written";
}

INSTANTIATE_TEST_SUITE_P(Held, BookReadOnly, testing::ValuesIn(kReadOnly),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) {
                             return std::string(info.param.name);
                         });

// Turns a book that opened before into one that cannot be read; a handle
// it returns is held until the case is over.
struct UnopenableCase {
    const char* name;
    HANDLE (*spoil)(const std::string& path);
};

void PrintTo(const UnopenableCase& c, std::ostream* os)
{
    *os << c.name;
}

const UnopenableCase kUnopenable[] = {
    {"HeldSharingNothing", [](const std::string& path) { return holdFile(path, GENERIC_READ, 0); }},
    // Only the low 32 bits of the size would be 14 bytes.
    {"FourGigabytesAndMore",
     [](const std::string& path) {
         EXPECT_TRUE(zb::setFileSize(path, 0x100000000ull + 14));
         return INVALID_HANDLE_VALUE;
     }},
    // Too large for a 32-bit process to map or to hold its text.
    {"NoRoomToReadIt",
     [](const std::string& path) {
         EXPECT_TRUE(zb::setFileSize(path, 0xE0000000ull));
         return INVALID_HANDLE_VALUE;
     }},
};

// A spoilt book, put right again when the case ends.
class Spoilt {
public:
    Spoilt(const UnopenableCase& c, std::string path) : path_(std::move(path)), held_(c.spoil(path_)) {}
    ~Spoilt()
    {
        if (held_ != INVALID_HANDLE_VALUE)
            CloseHandle(held_);
    }

private:
    std::string path_;
    HANDLE held_;
};

class BookUnopenable : public Book, public testing::WithParamInterface<UnopenableCase> {};

TEST_P(BookUnopenable, ShowsTheMessageAndKeepsTheBookOnScreen)
{
    const std::string path = openNew("испорченная.txt", zb::sentenceLines(50, "Третья"));
    openNew("на экране.txt", zb::sentenceLines(300, "Экран "));
    zw::dragThumbTo(40);
    const Spoilt spoilt(GetParam(), path);
    const Shown before;
    ASSERT_EQ(before.recent.at(1), path);

    zb::MessageBoxes messages;
    zb::command(IDM_RECENT_FIRST + 1);
    zb::expectOpenError(messages.finish());
    expectSame(before);
    EXPECT_EQ(zb::title(), "Zorvaline - на экране.txt");
}

TEST_P(BookUnopenable, ReencodingTheBookOnScreenShowsTheMessageAndKeepsItsTextAndMark)
{
    const std::string path = openNew("на экране.txt", zb::sentenceLines(300, "Экран "));
    zw::dragThumbTo(40);
    zb::command(IDM_ENC_ASCII); // the text on screen is not the ANSI one
    const Shown before;
    ASSERT_EQ(before.encoding, TextEncoding::Ascii);
    const Spoilt spoilt(GetParam(), path);

    zb::MessageBoxes messages;
    zb::command(IDM_ENC_KOI8R);
    zb::expectOpenError(messages.finish());
    // The mark too stays with the text on screen.
    expectSame(before);
}

INSTANTIATE_TEST_SUITE_P(Spoilt, BookUnopenable, testing::ValuesIn(kUnopenable),
                         [](const testing::TestParamInfo<UnopenableCase>& info) {
                             return std::string(info.param.name);
                         });

// A mapping named "file_map" made by someone else before the open must not
// be handed back in place of the book.
TEST_F(Book, NamedMappingOfAnotherProgramIsNotTakenForTheBook)
{
    const std::string foreign = zb::sentenceLines(400, "Чужой ");
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(foreign.size()),
                                        "file_map");
    ASSERT_NE(mapping, nullptr);
    ASSERT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, foreign.data(), foreign.size());

    zb::MessageBoxes messages;
    const std::string own = zb::sentenceLines(300, "Своя  ");
    const std::string path = openNew("своя.txt", own);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), own));
    // Read again through the mapping of the re-encode too.
    zb::command(IDM_ENC_KOI8R);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), zb::recode(own, 20866, 1251)));
    EXPECT_TRUE(messages.finish().empty());

    EXPECT_TRUE(zb::sameBytes(std::string(static_cast<const char*>(view), foreign.size()), foreign))
        << "the other mapping untouched";
    EXPECT_TRUE(zb::sameBytes(zb::readFile(path), own));
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

// A book the system cannot page in any more (on a stick pulled out, on a
// network share gone): the copy from its view raises EXCEPTION_IN_PAGE_ERROR
// from the given read on, on whichever thread reads.
struct PageErrorCase {
    const char* name;
    int lines;
    uint32_t firstFailingRead;
};

void PrintTo(const PageErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

const PageErrorCase kPageErrors[] = {
    {"FromTheFirstRead", 300, 1},
    // About 11 MB: blocks read side by side, some of them whole.
    {"FromALaterReadOfABigBook", 800000, 2},
};

class BookPageError : public Book, public testing::WithParamInterface<PageErrorCase> {};

TEST_P(BookPageError, ShowsTheOpenMessageAndKeepsTheBookAndItsPlace)
{
    const PageErrorCase& c = GetParam();
    const std::string bytes = zb::sentenceLines(c.lines, "Экран ");
    openNew("на экране.txt", bytes);
    const std::string other = folder_.path("другая.txt");
    zb::writeFile(other, zb::sentenceLines(c.lines, "Другая"));
    zw::dragThumbTo(40);
    const Shown before;

    const uint32_t passesBefore = zr::passes(TestHook::MappedRead);
    std::atomic<uint32_t> reads{0};
    {
        const zr::LookAt lostMedium(TestHook::MappedRead, [&reads, &c] {
            if (++reads < c.firstFailingRead)
                return;
            // As the memory manager raises it: a read, its address, the status.
            const ULONG_PTR information[3] = {0, 0, ULONG_PTR(0xC000009DL)}; // STATUS_DEVICE_NOT_CONNECTED
            RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, information);
        });
        for (WORD command : {WORD(IDM_ENC_KOI8R), WORD(0)}) {
            SCOPED_TRACE(command ? "re-encode" : "open");
            reads = 0;
            zb::MessageBoxes messages;
            if (command)
                zb::command(command);
            else
                zb::openByPath(other);
            zb::expectOpenError(messages.finish());
            EXPECT_GE(reads.load(), c.firstFailingRead);
            expectSame(before);
        }
    }
    EXPECT_GT(zr::passes(TestHook::MappedRead), passesBefore);

    // The reads go on as before.
    zb::MessageBoxes messages;
    zb::command(IDM_ENC_KOI8R);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), zb::recode(bytes, 20866, 1251)));
    EXPECT_EQ(gViewport.topLine.load(), 40u);
}

INSTANTIATE_TEST_SUITE_P(LostMedium, BookPageError, testing::ValuesIn(kPageErrors),
                         [](const testing::TestParamInfo<PageErrorCase>& info) {
                             return std::string(info.param.name);
                         });

// --- How long a large book takes ----------------------------------------

// Hard-wrapped Russian prose of `bytes` bytes: lines of about 70 bytes,
// paragraphs of eight lines.
std::string largeBook(size_t bytes)
{
    const std::string words[] = {"книга", "и", "страница", "за", "строкой", "читатель", "медленно", "лист",
                                 "в", "тишине", "вечера", "на", "окне", "горит", "свет", "дорога"};
    std::string text;
    text.reserve(bytes + 100);
    size_t w = 0;
    int line = 0;
    while (text.size() < bytes) {
        size_t width = 0;
        while (width < 70) {
            const std::string& word = words[(w * 7 + w / 5) % 16];
            ++w;
            text += word;
            width += word.size();
            if (width < 70) {
                text += ' ';
                ++width;
            }
        }
        text += (++line % 8 == 0) ? ".\r\n" : "\r\n";
    }
    return text;
}

double millisecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Run with --gtest_also_run_disabled_tests: writes a 50 MB book and times
// the open command and its first page.
TEST_F(Book, DISABLED_FiftyMegabyteBookTimeToFirstPage)
{
    const std::string bytes = largeBook(50u * 1024 * 1024);
    const std::string path = folder_.path("большая.txt");
    zb::writeFile(path, bytes);

    zb::MessageBoxes messages;
    using Clock = std::chrono::steady_clock;
    requestOpen(path.c_str());
    const auto t0 = Clock::now();
    SendMessageA(gApp.mainWindow, UM_OPENPENDING, 0, 0);
    const double command = millisecondsSince(t0);
    UpdateWindow(gApp.view);
    const double firstPage = millisecondsSince(t0);
    zw::pump();
    ASSERT_TRUE(messages.finish().empty());
    ASSERT_EQ(gBook.bookFileSize, bytes.size());
    EXPECT_GT(gViewport.lineCount.load(), 100000u);

    const auto t1 = Clock::now();
    SendMessageA(gApp.mainWindow, WM_COMMAND, IDM_ENC_KOI8R, 0);
    UpdateWindow(gApp.view);
    const double reencode = millisecondsSince(t1);

    std::printf("50 MB book (%u bytes, %u lines at %u px): open command %.0f ms, first page painted %.0f ms; "
                "re-encode KOI8R to its page %.0f ms\n",
                unsigned(bytes.size()), unsigned(gViewport.lineCount.load()), unsigned(gViewport.viewWidth.load()),
                command, firstPage, reencode);
    RecordProperty("open_to_first_page_ms", int(firstPage));
}

} // namespace
