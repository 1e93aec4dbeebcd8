// Zip archives opened as books: the entry that opens at once, the choice
// among several (dialog 610), the messages for an archive without books or
// one that cannot be read, and the key, title and recent path of an entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/app.h"
#include "persist/recent_files.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/recent_menu.h"
#include "shell/settings.h"
#include "tests/support/zip_writer.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

// Builds ZIP archives in memory from a ZipPlan, writes them to the test's folder and opens them in
// the shared main window. A dialog or message box is modal and holds up the call that shows it, so
// the watchers that answer or record it are made before the open or the command, and finish()
// gives their result afterwards. Where nothing may change, an OnScreen snapshot taken before the
// open is compared with a fresh one. The other tests read the title, the document text and the
// gBook and gViewport globals that the open has filled in.
constexpr uint16_t kUtf8Flag = 0x800;

// An entry named in UTF-8 (u8 literals keep it so whatever the exec charset).
ZipMember entry(const char* utf8Name, const std::string& data)
{
    ZipMember member;
    member.name = utf8Name;
    member.data = data;
    // Bit 11 of an entry's flags is how the ZIP format marks a name as UTF-8. Without it nothing
    // in the archive would tell the reader how to decode the Russian names.
    member.flags = kUtf8Flag;
    return member;
}

ZipPlan planOf(std::vector<ZipMember> files)
{
    ZipPlan plan;
    plan.files = std::move(files);
    return plan;
}

// What the screen and the book's record hold, to see that nothing changed.
struct OnScreen {
    // All members are filled here, so declaring an OnScreen is what takes the snapshot. It must
    // stand before the open under test.
    OnScreen() : title(zb::title()), bytes(gDocument.bytes), path(gBook.currentPath), recent(zb::recentList()) {}
    std::string title;
    // Only the address is kept, not the text: a buffer replaced by another with equal contents at
    // a new address still counts as a change.
    const uint8_t* bytes;
    std::string path;
    std::vector<std::string> recent;
};

void expectUnchanged(const OnScreen& before)
{
    // The constructor reads the state of this moment, so the second snapshot is taken exactly like
    // the first.
    const OnScreen after;
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.bytes, before.bytes) << "the text on screen was replaced";
    EXPECT_EQ(after.path, before.path);
    EXPECT_EQ(after.recent, before.recent);
}

std::vector<std::string> listItems(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ENTRY_LIST);
    std::vector<std::string> items;
    // A dialog without the list gives a null handle, the count comes back as 0 and the result is
    // empty. Items must fit the 512-byte buffer, since LB_GETTEXT is given no size.
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[512] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
        items.emplace_back(text);
    }
    return items;
}

// Enter as the keyboard gives it to the list with the focus.
void pressEnter(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ENTRY_LIST);
    // Posted rather than sent, so that the key passes through the dialog's own message loop, where
    // Enter and Esc are turned into dialog commands. The last argument is what a keyboard would
    // supply: repeat count 1 and scan code 0x1C; the key-up adds the two top bits, for a key that
    // was down and is now released.
    PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(list, WM_KEYUP, VK_RETURN, LPARAM(0xC01C0001u));
}

void pressEscapeIn(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ENTRY_LIST);
    PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(list, WM_KEYUP, VK_ESCAPE, LPARAM(0xC0010001u));
}

class Archives : public zb::BookTest {
protected:
    std::string writeArchive(const std::string& name, const ZipPlan& plan)
    {
        // The returned path is the full one, which the tests extend with a backslash and the entry
        // name to get the expected key.
        const std::string path = folder_.path(name);
        zb::writeFile(path, writeZip(plan).bytes);
        return path;
    }
};

// The archive holds its entry names in UTF-8 while the expected names are Windows-1251, so each
// Russian case also checks the conversion.
struct AtOnceCase {
    const char* what;
    const char* archiveName; // Windows-1251
    std::vector<ZipMember> files;
    const char* entryName;   // Windows-1251, as the key and the recent path hold it
    const char* title;
    std::string text;
};

TEST_F(Archives, OneTextEntryOrTheOnlyEntryOpensAtOnce)
{
    const std::string war = zb::sentenceLines(40, "Война1");
    const std::string notes = zb::sentenceLines(30, "Запись");
    const AtOnceCase cases[] = {
        {"one text entry among others", "полка.zip", {entry("cover.jpg", "\xFF\xD8\xFF"), entry(u8"Книга.txt", war)},
         "Книга.txt", "Книга.txt", war},
        {"the only entry, whatever its name", "один.zip", {entry("notes.fb2", notes)}, "notes.fb2", "notes.fb2",
         notes},
        {"an entry in folders", "толстой.txt.zip", {entry(u8"Толстой/Война и мир.TXT", war)},
         "Толстой/Война и мир.TXT", "Война и мир.TXT", war},
        {"a zip named .txt", "книга.txt", {entry("readme", notes), entry("pic.png", "\x89PNG")}, "readme", "readme",
         notes},
    };
    for (const AtOnceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeArchive(c.archiveName, planOf(c.files));
        zb::MessageBoxes messages;
        zb::openByPath(path);
        EXPECT_TRUE(messages.finish().empty());
        // The title shows only the last part of the entry's name: "Толстой/Война и мир.TXT" gives
        // "Война и мир.TXT", while the path and the key below keep the folder.
        EXPECT_EQ(zb::title(), std::string("Zorvaline - ") + c.title);
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), c.text));
        // A backslash joins archive and entry, and slashes inside the entry name stay as they are.
        EXPECT_EQ(std::string(gBook.currentPath), path + "\\" + c.entryName);
        // The key starts with the archive's bare file name, without its folder, unlike the recent
        // path.
        EXPECT_EQ(std::string(gBook.currentFileName), std::string(c.archiveName) + "\\" + c.entryName);
        EXPECT_EQ(gBook.bookFileSize, uint32_t(c.text.size())) << "the key holds the entry's own size";
        EXPECT_EQ(zb::recentList().front(), path + "\\" + c.entryName);
    }
}

TEST_F(Archives, SeveralBooksGiveTheChoiceWhereEnterOpensTheSelectedAndEscNothing)
{
    const std::string first = zb::sentenceLines(20, "Первая");
    const std::string second = zb::sentenceLines(1000, "Вторая");
    const std::string path = writeArchive(
        "две.zip", planOf({entry(u8"первая.txt", first), entry("image.gif", "GIF8"), entry(u8"вторая.txt", second)}));
    // Puts a known book on screen, so that Esc has something to leave unchanged.
    openNew("другая.txt", zb::sentenceLines(10, "Другая"));

    // Esc: nothing opens and nothing is said.
    {
        const OnScreen before;
        zb::MessageBoxes messages;
        zb::Watcher choice("Выбор книги", [](HWND d) { pressEscapeIn(d); });
        zb::openByPath(path);
        // finish() gives the number of dialogs that were answered: 1 shows that the choice really
        // appeared.
        EXPECT_EQ(choice.finish(), 1);
        EXPECT_TRUE(messages.finish().empty());
        expectUnchanged(before);
    }
    // Enter at once: the first book, selected from the start; the list names
    // only the text books, with their sizes.
    {
        std::vector<std::string> items;
        // LB_GETCURSEL answers -1 when nothing is selected, so -2 can only mean that the callback
        // never ran.
        LRESULT selected = -2;
        zb::Watcher choice("Выбор книги", [&](HWND d) {
            items = listItems(d);
            selected = SendDlgItemMessageA(d, IDC_ENTRY_LIST, LB_GETCURSEL, 0, 0);
            pressEnter(d);
        });
        zb::openByPath(path);
        EXPECT_EQ(choice.finish(), 1);
        // A tab parts name and size, and image.gif is left out. A sentence line takes 14 bytes, so
        // 20 lines give 280 and 1000 lines give 14 000, which also shows the grouping of
        // thousands.
        EXPECT_EQ(items, (std::vector<std::string>{"первая.txt\t280 байт", "вторая.txt\t14 000 байт"}));
        EXPECT_EQ(selected, 0);
        EXPECT_EQ(zb::title(), "Zorvaline - первая.txt");
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), first));
    }
    // The second chosen with the arrow key, then Enter.
    {
        zb::Watcher choice("Выбор книги", [](HWND d) {
            HWND list = GetDlgItem(d, IDC_ENTRY_LIST);
            // Posted messages keep their order, so the selection has moved from item 0 to item 1
            // before Enter is handled.
            PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0x01500001);
            PostMessageA(list, WM_KEYUP, VK_DOWN, LPARAM(0xC1500001u));
            pressEnter(d);
        });
        zb::openByPath(path);
        EXPECT_EQ(choice.finish(), 1);
        EXPECT_EQ(zb::title(), "Zorvaline - вторая.txt");
        EXPECT_TRUE(zb::sameBytes(zb::documentText(), second));
        EXPECT_EQ(std::string(gBook.currentFileName), "две.zip\\вторая.txt");
    }
}

TEST_F(Archives, AnEntryReopensFromTheRecentListAfterARestartAtItsPlace)
{
    const std::string second = zb::sentenceLines(2000, "Вторая");
    const std::string path = writeArchive(
        "выбор.zip", planOf({entry(u8"первая.txt", zb::sentenceLines(20, "Первая")), entry(u8"вторая.txt", second)}));
    {
        zb::Watcher choice("Выбор книги", [](HWND d) {
            // LB_SETCURSEL sends no selection notice to the dialog, so this works only if the
            // selection is read from the list when Enter comes.
            SendDlgItemMessageA(d, IDC_ENTRY_LIST, LB_SETCURSEL, 1, 0);
            pressEnter(d);
        });
        zb::openByPath(path);
        EXPECT_EQ(choice.finish(), 1);
    }
    ASSERT_EQ(zb::title(), "Zorvaline - вторая.txt");
    zw::dragThumbTo(50);
    const uint32_t place = gViewport.readingOffset;
    // A place of 0 could not be told from a book simply opened at its start.
    ASSERT_GT(place, 0u);
    openNew("другая.txt", zb::sentenceLines(10, "Другая"));
    // Together with saveSettings() this stands in for the exit of the program, with the other book
    // on screen.
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
    const zb::SavedSettings saved = zb::readSettings();
    // A record is looked up by name and size together; the size is the entry's own, not the
    // archive's.
    const zb::SavedRecord* record = zb::findRecord(saved, "выбор.zip\\вторая.txt", uint32_t(second.size()));
    ASSERT_NE(record, nullptr) << "the entry's place is kept under its own key";
    EXPECT_EQ(record->offset, place);

    // A new start: the file's list, and the entry opens with no choice to make.
    const std::string bytes = zb::settingsBytes();
    // The settings bytes were copied out first and are written back after the reset, so
    // loadSettings() has only the file to restore the list and the place from.
    zb::forgetBooks();
    zb::writeFile(zb::settingsFilePath(), bytes);
    loadSettings();
    updateRecentFiles("");
    // The other book was opened last and holds index 0, so the entry is at 1, which is also the
    // offset of the menu command used below.
    ASSERT_EQ(zb::recentList().at(1), path + "\\вторая.txt");
    zb::MessageBoxes messages;
    // Should the choice appear after all, it is cancelled, so the test fails on the count instead
    // of hanging in a modal dialog.
    zb::Watcher none("Выбор книги", [](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    zb::command(IDM_RECENT_FIRST + 1);
    EXPECT_EQ(none.finish(), 0);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(zb::title(), "Zorvaline - вторая.txt");
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), second));
    EXPECT_EQ(gViewport.readingOffset, place);
}

TEST_F(Archives, ReencodingReadsTheEntryAgain)
{
    const std::string text = zb::sentenceLines(50, "Кодира");
    const std::string path = writeArchive("перекод.zip", planOf({entry(u8"книга.txt", text)}));
    zb::openByPath(path);
    ASSERT_EQ(zb::title(), "Zorvaline - книга.txt");
    zb::MessageBoxes messages;
    zb::command(IDM_ENC_KOI8R);
    EXPECT_TRUE(messages.finish().empty());
    // The entry really is Windows-1251, so reading it as KOI8-R (code page 20866) gives garbled
    // but predictable text. Getting exactly that shows the conversion started from the entry's
    // original bytes.
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), zb::recode(text, 20866, 1251)));
    EXPECT_TRUE(zb::encodingChecked(2));
    EXPECT_EQ(std::string(gBook.currentPath), path + "\\книга.txt");
}

TEST_F(Archives, AnArchiveWithoutBooksSaysSoAndChangesNothing)
{
    // The pictures case needs two entries, because a single one opens whatever its name. The
    // folder case has just one, which shows that a name ending in a slash does not count as that
    // only entry.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"pictures only", writeZip(planOf({entry("a.jpg", "x"), entry("b.doc", "y")})).bytes},
        {"an empty archive", writeZip(ZipPlan{}).bytes},
        {"folders only", writeZip(planOf({entry("books/", "")})).bytes},
    };
    openNew("на месте.txt", zb::sentenceLines(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.path("пусто.zip");
        zb::writeFile(path, c.bytes);
        const OnScreen before;
        zb::MessageBoxes messages;
        zb::openByPath(path);
        const std::vector<zb::Message> shown = messages.finish();
        // Fatal, because the next line indexes the first message.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "В архиве нет текстовых книг");
        expectUnchanged(before);
    }
}

ZipPlan damaged(ZipMember member, uint16_t disk = 0)
{
    ZipPlan plan = planOf({std::move(member)});
    // The disk number belongs to the archive as a whole, so it is set on the plan and not on the
    // member.
    plan.disk = disk;
    return plan;
}

TEST_F(Archives, AnArchiveThatCannotBeReadGivesTheReasonAndChangesNothing)
{
    const std::string text = zb::sentenceLines(200, "Тайная");
    ZipMember encrypted = entry("a.txt", text);
    // Bit 0 marks an entry as encrypted. It is added with |= to keep the UTF-8 flag, and the data
    // itself stays plain: the flag alone must be enough to refuse the book.
    encrypted.flags |= 1;
    ZipMember method = entry("a.txt", text);
    // Neither stored (0) nor deflated (8).
    method.method = 12;
    ZipMember crc = entry("a.txt", text);
    crc.crcFlip = 1;
    ZipMember longer = entry("a.txt", text);
    // 200 lines of 14 bytes make 2800 bytes, so the entry claims 2810.
    longer.sizeDelta = 10;
    std::string cut = writeZip(planOf({entry("a.txt", text)})).bytes;
    // The record that ends a ZIP file and leads to its directory takes at least 22 bytes, so
    // losing the last 10 leaves it incomplete.
    cut.resize(cut.size() - 10);
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"encrypted", writeZip(damaged(encrypted)).bytes, "книга в архиве зашифрована"},
        {"another method", writeZip(damaged(method)).bytes, "книга сжата неизвестным способом"},
        {"another disk", writeZip(damaged(entry("a.txt", text), 1)).bytes, "архив из нескольких частей"},
        {"a CRC-32 that differs", writeZip(damaged(crc)).bytes, "архив повреждён"},
        {"a size larger than the stream", writeZip(damaged(longer)).bytes, "архив повреждён"},
        {"its directory cut", cut, "архив повреждён"},
    };
    openNew("на месте.txt", zb::sentenceLines(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.path("плохой.zip");
        zb::writeFile(path, c.bytes);
        // Taken anew for each case, so a change is reported under the case that caused it.
        const OnScreen before;
        zb::MessageBoxes messages;
        zb::openByPath(path);
        const std::vector<zb::Message> shown = messages.finish();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, std::string("Этот архив не открыть\n") + c.reason);
        EXPECT_TRUE(shown[0].stopIcon);
        expectUnchanged(before);
    }
}

} // namespace
