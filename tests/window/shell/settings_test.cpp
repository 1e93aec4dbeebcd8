// The settings file as the real window writes and reads it around opens:
// reading positions kept per book (name and size), the place they bring
// back, and the bytes of zorva.cfg.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "autoscroll/control.h"
#include "autoscroll/speed_controls.h"
#include "base/app.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/settings.h"
#include "tests/window/autoscroll_support.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/font.h"
#include "view/viewport.h"

namespace {

using Settings = zb::BookTest;
constexpr uint32_t kLine = zb::kSentenceLineBytes;

uint32_t dwordAt(const std::string& bytes, size_t at)
{
    const auto b = [&](size_t k) { return uint32_t(static_cast<unsigned char>(bytes[at + k])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

void pageDown(int times)
{
    for (int i = 0; i < times; ++i)
        zw::pressKey(VK_NEXT);
}

// As the user drags it: the control moves, then tells the panel.
void moveSpeedSlider(int level)
{
    HWND slider = GetDlgItem(gApp.panel, IDC_TB_SPEED);
    SendMessageA(slider, TBM_SETPOS, TRUE, level);
    SendMessageA(gApp.panel, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(slider));
}

void saveAsAtExit()
{
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
}

TEST_F(Settings, ReopenedBookComesBackAtItsPlaceAndBothPlacesAreSaved)
{
    const std::string a = openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    pageDown(3);
    const uint32_t topA = gViewport.topLine;
    const uint32_t offsetA = gViewport.readingOffset;
    ASSERT_GT(topA, 0u);
    ASSERT_EQ(offsetA, topA * kLine);

    const std::string b = openNew("вторая.txt", zb::sentenceLines(100, "Вторая"));
    EXPECT_EQ(gViewport.topLine.load(), 0u) << "a book without a record opens at its beginning";
    {
        // Written before B was read: A's place, the list that held only A.
        const zb::SavedSettings saved = zb::readSettings();
        ASSERT_TRUE(saved.wellFormed);
        ASSERT_EQ(saved.records.size(), 1u);
        EXPECT_EQ(saved.records[0].name, "первая.txt");
        EXPECT_EQ(saved.records[0].size, 300 * kLine);
        EXPECT_EQ(saved.records[0].offset, offsetA);
        EXPECT_EQ(saved.records[0].extraCount, 0u);
        EXPECT_EQ(saved.recent, std::vector<std::string>{a});
    }
    pageDown(1);
    const uint32_t offsetB = gViewport.readingOffset;
    ASSERT_GT(offsetB, 0u);

    zb::MessageBoxes messages;
    zb::command(IDM_RECENT_FIRST + 1);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::title(), "Zorvaline - первая.txt");
    zw::expectShown(topA, (std::to_string(offsetA * 100 / (300 * kLine)) + "%").c_str());
    EXPECT_EQ(gViewport.readingOffset.load(), offsetA);
    EXPECT_TRUE(zb::encodingChecked(0));
    EXPECT_EQ(zb::recentList(), (std::vector<std::string>{a, b}));
    {
        const zb::SavedSettings saved = zb::readSettings();
        ASSERT_TRUE(saved.wellFormed);
        ASSERT_EQ(saved.records.size(), 2u);
        EXPECT_EQ(saved.records[1].name, "вторая.txt");
        EXPECT_EQ(saved.records[1].size, 100 * kLine);
        EXPECT_EQ(saved.records[1].offset, offsetB);
    }

    // As at exit: A's new place goes into its own record, the list as shown.
    pageDown(1);
    const uint32_t laterA = gViewport.readingOffset;
    ASSERT_NE(laterA, offsetA);
    saveAsAtExit();
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    ASSERT_EQ(saved.records.size(), 2u);
    EXPECT_EQ(saved.records[0].name, "первая.txt");
    EXPECT_EQ(saved.records[0].offset, laterA);
    EXPECT_EQ(saved.records[1].name, "вторая.txt");
    EXPECT_EQ(saved.records[1].offset, offsetB);
    EXPECT_EQ(saved.recent, (std::vector<std::string>{a, b}));
}

// A record belongs to a file name and size, wherever the file lies.
struct KeyCase {
    const char* name;
    bool (*reopen)(zb::TempFolder& folder, const std::string& path, const std::string& bytes);
    bool placeComesBack;
    size_t recordsOfTheName; // after the book reopened is saved again
};

// Named in failure messages instead of dumped as bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

const KeyCase kKeys[] = {
    {"SameFile",
     [](zb::TempFolder&, const std::string&, const std::string&) {
         zb::command(IDM_RECENT_FIRST + 1);
         return true;
     },
     true, 1},
    {"CopyInAnotherFolder",
     [](zb::TempFolder& folder, const std::string&, const std::string& bytes) {
         const std::string copy = folder.subfolder("копия") + "\\первая.txt";
         zb::writeFile(copy, bytes);
         zb::openByPath(copy);
         return std::string(gBook.currentPath) == copy;
     },
     true, 1},
    {"EditedSoItsSizeChanged",
     [](zb::TempFolder&, const std::string& path, const std::string& bytes) {
         zb::writeFile(path, bytes + "Ещё строка.\r\n");
         zb::command(IDM_RECENT_FIRST + 1);
         return true;
     },
     false, 2},
};

class SettingsKey : public Settings, public testing::WithParamInterface<KeyCase> {};

TEST_P(SettingsKey, PlaceFollowsTheNameAndSize)
{
    const std::string bytes = zb::sentenceLines(300, "Первая");
    const std::string a = openNew("первая.txt", bytes);
    pageDown(2);
    const uint32_t topA = gViewport.topLine;
    ASSERT_GT(topA, 0u);
    openNew("другая.txt", zb::sentenceLines(50, "Другая"));

    ASSERT_TRUE(GetParam().reopen(folder_, a, bytes));
    EXPECT_STREQ(gBook.currentFileName, "первая.txt");
    EXPECT_EQ(gViewport.topLine.load(), GetParam().placeComesBack ? topA : 0u);

    saveAsAtExit();
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    size_t ofTheName = 0;
    for (const zb::SavedRecord& r : saved.records)
        ofTheName += r.name == "первая.txt";
    EXPECT_EQ(ofTheName, GetParam().recordsOfTheName);
    // The record under the first size still holds the place A was left at.
    const zb::SavedRecord* first = zb::findRecord(saved, "первая.txt", uint32_t(bytes.size()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->offset, topA * kLine);
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsKey, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A view one line high, where the top may stand on the blank row after the
// text: a place saved inside the last paragraph, laid out anew as one line,
// must bring that line back, not the blank row.
// Windows ends a session with WM_ENDSESSION and no WM_DESTROY: the place
// and the bookmarks are saved then, and a session that goes on saves nothing.
TEST_F(Settings, AnEndingSessionSavesThePlaceAndTheBookmarks)
{
    openNew("сессия.txt", zb::sentenceLines(300, "Сессия"));
    pageDown(2);
    zb::command(IDM_ADD_BOOKMARK);
    pageDown(1);
    const uint32_t offset = gViewport.readingOffset;
    ASSERT_GT(offset, 0u);

    SendMessageW(gApp.mainWindow, WM_ENDSESSION, FALSE, 0);
    {
        const zb::SavedSettings saved = zb::readSettings();
        const zb::SavedRecord* record = zb::findRecord(saved, "сессия.txt", 300 * kLine);
        EXPECT_TRUE(record == nullptr || record->offset != offset) << "a session that goes on saved the place";
    }
    SendMessageW(gApp.mainWindow, WM_ENDSESSION, TRUE, 0);
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* record = zb::findRecord(saved, "сессия.txt", 300 * kLine);
    ASSERT_NE(record, nullptr) << "the ending session saved nothing";
    EXPECT_EQ(record->offset, offset);
    EXPECT_EQ(record->extras.size(), 1u);
}

TEST_F(Settings, PlaceInsideTheLastLineOfANewLayoutShowsThatLine)
{
    const int lh = int(gViewport.lineHeight);
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(150, lh + 3));
    const std::string a = openNew("последняя.txt", zb::sentenceLines(20) + "Последний абзац книги в три строки.\r\n");
    ASSERT_EQ(gViewport.visibleLines.load(), 1u);
    const uint32_t narrowLines = gViewport.lineCount;
    ASSERT_GE(narrowLines, 22u) << "the last paragraph wraps in the narrow view";
    zw::dragThumbTo(int(narrowLines - 1));
    const uint32_t offset = gViewport.readingOffset;
    ASSERT_GT(offset, 20 * kLine) << "inside the last paragraph, after its start";

    openNew("другая.txt", zb::sentenceLines(50, "Другая"));
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(580, lh + 3));
    zb::command(IDM_RECENT_FIRST + 1);
    ASSERT_EQ(gViewport.lineCount.load(), 21u) << "one line for the last paragraph now";
    EXPECT_EQ(gViewport.topLine.load(), 20u);
    const zw::Shot page(gApp.view);
    EXPECT_NE(page.inkLeft(5, 5 + lh, RGB(255, 255, 255)), -1) << "the last line is drawn";
}

// Laid out anew for another width, a saved place that is no longer a line
// start brings back the line that holds it.
TEST_F(Settings, PlaceInsideALineOfANewLayoutShowsTheLineHoldingIt)
{
    openNew("абзацы.txt", zw::paragraphs(40, 45));
    zw::dragThumbTo(30);
    const uint32_t offset = gViewport.readingOffset;
    openNew("другая.txt", zb::sentenceLines(50, "Другая"));
    ASSERT_NO_FATAL_FAILURE(zw::setViewClientSize(430, zb::kVisibleLines * int(gViewport.lineHeight) + 7));
    zb::command(IDM_RECENT_FIRST + 1);
    const uint32_t top = gViewport.topLine;
    ASSERT_LT(top + 1, gViewport.lineCount.load());
    ASSERT_NE(lineStart(gLineTable, top), offset) << "the place must fall inside a line to show anything";
    EXPECT_LT(lineStart(gLineTable, top), offset);
    EXPECT_GT(lineStart(gLineTable, top + 1), offset);
}

// Another program holds zorva.cfg without sharing writes: the opens go on
// without a word, a book reopened meanwhile comes back at the place kept in
// memory, and those places reach the file at the first save that can.
TEST_F(Settings, SettingsFileHeldByAnotherProgramIsSilentAndTheNextSaveCatchesUp)
{
    const std::string a = openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    pageDown(2);
    const uint32_t topA = gViewport.topLine;
    ASSERT_GT(topA, 0u);
    const std::string b = openNew("вторая.txt", zb::sentenceLines(300, "Вторая"));
    pageDown(3);
    const uint32_t offsetB = gViewport.readingOffset;
    ASSERT_GT(offsetB, 0u);

    HANDLE held = CreateFileA(zb::settingsFilePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    zb::MessageBoxes messages;
    zb::command(IDM_RECENT_FIRST + 1);
    EXPECT_EQ(zb::title(), "Zorvaline - первая.txt");
    EXPECT_EQ(gViewport.topLine.load(), topA) << "the file could not be read, the place in memory could";
    EXPECT_EQ(zb::recentList(), (std::vector<std::string>{a, b}));
    CloseHandle(held);
    {
        const zb::SavedSettings saved = zb::readSettings();
        EXPECT_EQ(zb::findRecord(saved, "вторая.txt", 300 * kLine), nullptr) << "nothing reached the file";
    }

    zb::command(IDM_RECENT_FIRST + 1);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::title(), "Zorvaline - вторая.txt");
    EXPECT_EQ(gViewport.readingOffset.load(), offsetB) << "B's place, kept in memory, was written and read back";
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* recordB = zb::findRecord(saved, "вторая.txt", 300 * kLine);
    ASSERT_NE(recordB, nullptr);
    EXPECT_EQ(recordB->offset, offsetB);
    EXPECT_EQ(saved.recent, (std::vector<std::string>{a, b}));
}

// Another program holds zorva.cfg so that no save reaches it, whether it
// still lets the reader read the file or not: every place and recent entry
// made meanwhile stays, and the first save that can writes them all.
struct HoldCase {
    const char* name;
    DWORD share;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

const HoldCase kHolds[] = {
    {"SharingReading", FILE_SHARE_READ},
    {"SharingNothing", 0},
};

class SettingsHeld : public Settings, public testing::WithParamInterface<HoldCase> {};

TEST_P(SettingsHeld, EveryPlaceOfTheRunComesBackAndReachesTheFileLater)
{
    const std::string a = openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    pageDown(1);
    const uint32_t savedA = gViewport.readingOffset;
    const std::string b = openNew("вторая.txt", zb::sentenceLines(300, "Вторая"));
    const zb::SavedSettings first = zb::readSettings();
    const zb::SavedRecord* firstA = zb::findRecord(first, "первая.txt", 300 * kLine);
    ASSERT_NE(firstA, nullptr);
    ASSERT_EQ(firstA->offset, savedA);

    const std::string before = zb::settingsBytes();
    HANDLE held = CreateFileA(zb::settingsFilePath().c_str(), GENERIC_READ, GetParam().share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    zb::MessageBoxes messages;
    zb::openByPath(a);
    EXPECT_EQ(gViewport.readingOffset.load(), savedA);
    pageDown(3);
    const uint32_t laterA = gViewport.readingOffset;
    ASSERT_GT(laterA, savedA);
    const std::string c = openNew("третья.txt", zb::sentenceLines(200, "Третья"));
    pageDown(2);
    const uint32_t offsetC = gViewport.readingOffset;
    ASSERT_GT(offsetC, 0u);

    zb::openByPath(a);
    EXPECT_EQ(zb::title(), "Zorvaline - первая.txt");
    EXPECT_EQ(gViewport.readingOffset.load(), laterA) << "the place A was left at in this run";
    EXPECT_EQ(gViewport.topLine.load(), laterA / kLine);
    zb::openByPath(c);
    EXPECT_EQ(gViewport.readingOffset.load(), offsetC) << "C has no record in the file, only in memory";
    EXPECT_EQ(zb::recentList(), (std::vector<std::string>{c, a, b}));
    EXPECT_TRUE(messages.finish().empty());
    CloseHandle(held);
    EXPECT_TRUE(zb::sameBytes(zb::settingsBytes(), before)) << "no save reached the held file";

    zb::openByPath(b);
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* recordA = zb::findRecord(saved, "первая.txt", 300 * kLine);
    const zb::SavedRecord* recordC = zb::findRecord(saved, "третья.txt", 200 * kLine);
    ASSERT_NE(recordA, nullptr);
    ASSERT_NE(recordC, nullptr);
    EXPECT_EQ(recordA->offset, laterA);
    EXPECT_EQ(recordC->offset, offsetC);
    EXPECT_EQ(saved.recent, (std::vector<std::string>{c, a, b}));
    EXPECT_EQ(zb::recentList(), (std::vector<std::string>{b, c, a}));
}

INSTANTIATE_TEST_SUITE_P(Holds, SettingsHeld, testing::ValuesIn(kHolds),
                         [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST_F(Settings, FixedPartHoldsTheLookTheSpeedTheOptionsAndThePlacement)
{
    openNew("книга.txt", zb::sentenceLines(30));
    // The level the slider was last moved to when the next save runs is
    // the Smooth level.
    const LRESULT slider = SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_GETPOS, 0, 0);
    const uint8_t smooth = gAutoScroll.smoothLevel;
    const uint32_t speed = gAutoScroll.speedLevel;
    ASSERT_EQ(gAutoScroll.scrollMode.load(), ScrollMode::Smooth);
    moveSpeedSlider(7);
    openNew("другая.txt", zb::sentenceLines(30, "Другая"));
    const std::string bytes = zb::settingsBytes();
    moveSpeedSlider(int(slider));
    gAutoScroll.smoothLevel = smooth;
    gAutoScroll.speedLevel = speed;

    ASSERT_GE(bytes.size(), 193u);
    EXPECT_EQ(bytes.substr(0, 13), "Zorvaline cfg");
    const uint32_t constants[] = {100, 1, 1, 180, 12};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(dwordAt(bytes, 13 + 4 * k), constants[k]) << "dword " << k;
    EXPECT_EQ(bytes.substr(33, 12), std::string("Стандартный", 12));
    EXPECT_EQ(std::memcmp(bytes.data() + 45, &gFont.description, 60), 0) << "the font description";
    EXPECT_EQ(dwordAt(bytes, 105), gFont.textColor);
    EXPECT_EQ(dwordAt(bytes, 109), gFont.backgroundColor);
    EXPECT_EQ(bytes[113], 0) << "Smooth";
    EXPECT_EQ(uint8_t(bytes[114]), 7);
    EXPECT_EQ(uint8_t(bytes[115]), gAutoScroll.halfScreenLevel);
    EXPECT_EQ(uint8_t(bytes[116]), gAutoScroll.waveLevel);
    const uint32_t flags = (gOptions.autoOpenLast ? 1 : 0) | (gOptions.smoothNewLine ? 2 : 0) |
                           (gAutoScroll.instantHalfShift ? 4 : 0);
    EXPECT_EQ(dwordAt(bytes, 117), flags) << "not maximised";
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(gApp.mainWindow, &placement);
    const RECT& r = placement.rcNormalPosition;
    EXPECT_EQ(int32_t(dwordAt(bytes, 125)), r.left);
    EXPECT_EQ(int32_t(dwordAt(bytes, 129)), r.top);
    EXPECT_EQ(int32_t(dwordAt(bytes, 133)), r.right);
    EXPECT_EQ(int32_t(dwordAt(bytes, 137)), r.bottom);
    EXPECT_EQ(bytes.substr(121, 4), std::string(4, '\0'));
    EXPECT_EQ(bytes.substr(141, 48), std::string(48, '\0'));
}

// Temporary files the save leaves in the settings file's folder.
std::vector<std::string> temporaryFilesBeside()
{
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((zb::exeFolderPath() + "\\zrv*.tmp").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// A save replaces the file as a whole, yet leaves exactly what writing over
// it from its first byte would: the new content, then the old bytes beyond.
TEST_F(Settings, SaveLeavesWhatAWriteFromTheFirstByteLeavesAndNoTemporaryFile)
{
    openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    pageDown(2);
    const uint32_t offsetA = gViewport.readingOffset;
    openNew("вторая.txt", zb::sentenceLines(100, "Вторая"));
    std::string old = zb::settingsBytes();
    ASSERT_TRUE(zb::readSettings().wellFormed);
    for (int k = 0; k < 5000; ++k)
        old.push_back(char('a' + k % 26));
    zb::writeFile(zb::settingsFilePath(), old);

    pageDown(1);
    const uint32_t offsetB = gViewport.readingOffset;
    openNew("третья.txt", zb::sentenceLines(100, "Третья"));
    const std::string now = zb::settingsBytes();
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    ASSERT_EQ(saved.records.size(), 2u);
    EXPECT_EQ(saved.records[0].offset, offsetA);
    EXPECT_EQ(saved.records[1].offset, offsetB);
    ASSERT_LT(saved.contentLength, old.size());
    EXPECT_EQ(now.size(), old.size()) << "never shortened";
    EXPECT_TRUE(zb::sameBytes(now.substr(saved.contentLength), old.substr(saved.contentLength)));
    EXPECT_EQ(temporaryFilesBeside(), std::vector<std::string>{});
}

// Another program reads the file and shares writing but not deleting, so
// the file cannot be replaced: the save writes it in place instead.
TEST_F(Settings, FileThatCannotBeReplacedIsWrittenInPlace)
{
    const auto holdForReading = [](const std::string& path) {
        return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // The set-up first: a rename over a file held this way fails.
    const std::string probe = folder_.path("probe.cfg");
    const std::string other = folder_.path("other.cfg");
    zb::writeFile(probe, "old");
    zb::writeFile(other, "new");
    HANDLE heldProbe = holdForReading(probe);
    ASSERT_NE(heldProbe, INVALID_HANDLE_VALUE);
    const BOOL renamed = MoveFileExA(other.c_str(), probe.c_str(), MOVEFILE_REPLACE_EXISTING);
    CloseHandle(heldProbe);
    ASSERT_FALSE(renamed) << "a held file was replaced: the case cannot be made here";

    openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    pageDown(2);
    const uint32_t offsetA = gViewport.readingOffset;
    HANDLE held = holdForReading(zb::settingsFilePath().c_str());
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    zb::MessageBoxes messages;
    openNew("вторая.txt", zb::sentenceLines(100, "Вторая"));
    CloseHandle(held);
    EXPECT_TRUE(messages.finish().empty());
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* recordA = zb::findRecord(saved, "первая.txt", 300 * kLine);
    ASSERT_NE(recordA, nullptr) << "the place reached the file";
    EXPECT_EQ(recordA->offset, offsetA);
    EXPECT_EQ(temporaryFilesBeside(), std::vector<std::string>{});
}

// The reader made zorva.cfg read-only: no save writes or replaces it, so it
// keeps its mark and its bytes, while the places of the run stay in memory
// and reach the file once the mark is gone.
TEST_F(Settings, ReadOnlySettingsFileKeepsItsMarkAndItsBytesAndThePlacesStayInMemory)
{
    const std::string a = openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    pageDown(2);
    const uint32_t savedA = gViewport.readingOffset;
    ASSERT_GT(savedA, 0u);
    const std::string b = openNew("вторая.txt", zb::sentenceLines(300, "Вторая"));
    pageDown(3);
    const uint32_t offsetB = gViewport.readingOffset;
    ASSERT_GT(offsetB, 0u);

    const std::string before = zb::settingsBytes();
    ASSERT_TRUE(zb::readSettings().wellFormed);
    ASSERT_TRUE(SetFileAttributesA(zb::settingsFilePath().c_str(), FILE_ATTRIBUTE_READONLY));
    // Cleared whatever happens, so that the next test can delete the file.
    struct Writable {
        ~Writable() { SetFileAttributesA(zb::settingsFilePath().c_str(), FILE_ATTRIBUTE_NORMAL); }
    } writable;
    zb::MessageBoxes messages;
    zb::openByPath(a);
    EXPECT_EQ(gViewport.readingOffset.load(), savedA) << "A's place, read from the read-only file";
    pageDown(3);
    const uint32_t laterA = gViewport.readingOffset;
    ASSERT_GT(laterA, savedA);
    const std::string c = openNew("третья.txt", zb::sentenceLines(200, "Третья"));
    pageDown(2);
    const uint32_t offsetC = gViewport.readingOffset;
    ASSERT_GT(offsetC, 0u);
    zb::openByPath(b);
    EXPECT_EQ(gViewport.readingOffset.load(), offsetB) << "B's place, kept in memory";
    zb::openByPath(a);
    EXPECT_EQ(gViewport.readingOffset.load(), laterA) << "the place A was left at in this run";
    zb::openByPath(c);
    EXPECT_EQ(gViewport.readingOffset.load(), offsetC) << "C has no record in the file, only in memory";
    EXPECT_EQ(zb::recentList(), (std::vector<std::string>{c, a, b}));
    saveAsAtExit();
    EXPECT_TRUE(messages.finish().empty());

    const DWORD attributes = GetFileAttributesA(zb::settingsFilePath().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY) << "the read-only mark is gone: " << attributes;
    EXPECT_TRUE(zb::sameBytes(zb::settingsBytes(), before)) << "a save reached the read-only file";
    EXPECT_EQ(temporaryFilesBeside(), std::vector<std::string>{});

    // Writable again: the next save writes every place of the run.
    ASSERT_TRUE(SetFileAttributesA(zb::settingsFilePath().c_str(), FILE_ATTRIBUTE_NORMAL));
    zb::openByPath(b);
    const zb::SavedSettings saved = zb::readSettings();
    ASSERT_TRUE(saved.wellFormed);
    const zb::SavedRecord* recordA = zb::findRecord(saved, "первая.txt", 300 * kLine);
    const zb::SavedRecord* recordC = zb::findRecord(saved, "третья.txt", 200 * kLine);
    ASSERT_NE(recordA, nullptr);
    ASSERT_NE(recordC, nullptr);
    EXPECT_EQ(recordA->offset, laterA);
    EXPECT_EQ(recordC->offset, offsetC);
    EXPECT_EQ(saved.recent, (std::vector<std::string>{c, a, b}));
}

// The line height a font of this description has.
uint32_t lineHeightOf(const LOGFONTA& description)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&description);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent = {};
    GetTextExtentPoint32A(dc, "0", 1, &extent);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return uint32_t(extent.cy);
}

void setDwordAt(std::string& bytes, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + size_t(k)] = char((value >> (8 * k)) & 0xFF);
}

// The settings file could not be read at start (another program held it),
// so its first read comes with an open while auto-scroll runs: it is
// applied whole, the font made, the mode and speed in force on a new timer;
// only the window stays where the reader has it.
TEST_F(Settings, AFirstReadWhileScrollingRunsIsAppliedWholeSaveThePlacement)
{
    struct PutBack {
        ~PutBack()
        {
            if (gAutoScroll.autoScrollRunning)
                SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
            EXPECT_TRUE(za::timerThreadIdle());
            gAutoScroll.scrollMode = ScrollMode::Smooth;
            gAutoScroll.smoothLevel = 20;
            gAutoScroll.halfScreenLevel = 61;
            gAutoScroll.waveLevel = 61;
            applyModeToSlider();
            zw::restoreDefaultLook();
        }
    } putBack;

    openNew("первая.txt", zb::sentenceLines(300, "Первая"));
    std::string bytes = zb::settingsBytes();
    ASSERT_GE(bytes.size(), 189u);
    // A larger font, HalfScreen at its top speed, another window place.
    const LONG height = gFont.description.lfHeight == -30 ? -26 : -30;
    setDwordAt(bytes, 45, uint32_t(height));
    bytes[113] = 1;
    bytes[115] = 61;
    const int32_t rect[4] = {40, 30, 520, 410};
    for (int k = 0; k < 4; ++k)
        setDwordAt(bytes, 125 + 4 * size_t(k), uint32_t(rect[k]));
    zb::forgetBooks();
    zb::writeFile(zb::settingsFilePath(), bytes);

    gAutoScroll.smoothLevel = 10;
    gAutoScroll.scrollMode = ScrollMode::Smooth;
    applyModeToSlider();
    SendDlgItemMessageA(gApp.panel, IDC_TB_AUTOSCROLL, BM_CLICK, 0, 0);
    zw::pump();
    ASSERT_TRUE(gAutoScroll.autoScrollRunning);
    const uint32_t timer = gAutoScroll.timerId;
    WINDOWPLACEMENT before = {};
    before.length = sizeof before;
    GetWindowPlacement(gApp.mainWindow, &before);

    za::MessageSpy spy(gApp.mainWindow, {UM_FRAMESHOW});
    openNew("вторая.txt", zb::sentenceLines(300, "Вторая"));
    EXPECT_EQ(zb::title(), "Zorvaline - вторая.txt");
    EXPECT_EQ(gFont.description.lfHeight, height);
    EXPECT_EQ(gViewport.lineHeight.load(), lineHeightOf(gFont.description)) << "the font was not made anew";
    EXPECT_EQ(gAutoScroll.scrollMode.load(), ScrollMode::HalfScreen);
    EXPECT_EQ(SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_GETRANGEMAX, 0, 0), 61);
    EXPECT_EQ(SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_GETPOS, 0, 0), 61);
    EXPECT_EQ(gAutoScroll.speedLevel.load(), 61u);
    EXPECT_TRUE(gAutoScroll.autoScrollRunning);
    EXPECT_NE(gAutoScroll.timerId.load(), timer);
    EXPECT_EQ(gAutoScroll.timerPeriod.load(), 3000u);
    WINDOWPLACEMENT after = {};
    after.length = sizeof after;
    GetWindowPlacement(gApp.mainWindow, &after);
    EXPECT_EQ(after.rcNormalPosition, before.rcNormalPosition) << "the window moved after the start";
    EXPECT_EQ(after.showCmd, before.showCmd);
    // The timer acts in the mode now in force.
    EXPECT_TRUE(zw::pumpUntil([&] { return spy.countFromOtherThread(UM_FRAMESHOW) >= 1; }, za::kPatience))
        << "the timer idles";
}

} // namespace
