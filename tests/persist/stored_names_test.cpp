/*
 * Checks how a UTF-16 name becomes the bytes that a settings file stores, and how it comes back. A
 * name that Windows-1251 can hold is kept in that code page; another becomes the byte 0x01
 * followed by UTF-8. The first tests call the two conversions directly, and the last carries
 * stored names through a reading record and a recent entry, builds the image, reads it and builds
 * it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persist/settings_file.h"
#include "persist/stored_names.h"

namespace {

// One pair, checked in both directions: name must give stored, and stored must give name back.
struct StoredCase {
    const char* what;
    std::u16string name;
    std::string stored;
};

// A name starting with U+0001 is marked although the code page has that character: stored plainly,
// its first byte would be read as the mark and lost. Literals are split after "\x01" where a, b, c
// or another hex digit follows, since the escape would swallow it.
const StoredCase kStored[] = {
    {"ASCII", u"C:\\books\\a.txt", "C:\\books\\a.txt"},
    {"Cyrillic, as today", u"C:\\Мои книги\\Ёж.txt", "C:\\\xCC\xEE\xE8 \xEA\xED\xE8\xE3\xE8\\\xA8\xE6.txt"},
    {"the code page's signs", u"№€‰«»–—", "\xB9\x88\x89\xAB\xBB\x96\x97"},
    {"its unassigned byte 98", u"\u0098.txt", "\x98.txt"},
    {"an accented letter is no best fit", u"café.txt", "\x01" "caf\xC3\xA9.txt"},
    {"Greek and a check mark", u"Αβγ ✓.txt", "\x01\xCE\x91\xCE\xB2\xCE\xB3 \xE2\x9C\x93.txt"},
    {"Cyrillic beside a Kazakh letter", u"Қазақ", "\x01\xD2\x9A\xD0\xB0\xD0\xB7\xD0\xB0\xD2\x9B"},
    {"beyond the basic plane", u"\U0001F4D6.txt", "\x01\xF0\x9F\x93\x96.txt"},
    {"a leading control character", u"\u0001a", "\x01\x01" "a"},
    {"empty", u"", ""},
};

TEST(StoredNames, ANameIsKeptInWindows1251WhenItCanBeElseInMarkedUtf8)
{
    for (const StoredCase& c : kStored) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(storedNameOf(c.name), c.stored);
        EXPECT_EQ(nameFromStored(c.stored), c.name);
    }
}

TEST(StoredNames, EveryWindows1251NameOfTodayComesBackByteForByte)
{
    // Every byte a file of today can hold in a name, alone and in a row.
    std::string all;
    // Starts at 0x20 because lower bytes are control characters, among them the mark 0x01 itself.
    // The loop tries 224 bytes, up to 0xFF.
    for (int byte = 0x20; byte < 0x100; ++byte) {
        const std::string one(1, char(byte));
        EXPECT_EQ(storedNameOf(nameFromStored(one)), one) << "byte " << byte;
        all += one;
    }
    // In a row, a single character that failed to fit would turn the whole name into marked UTF-8.
    EXPECT_EQ(storedNameOf(nameFromStored(all)), all);
}

TEST(StoredNames, MalformedUtf8BehindTheMarkReadsAsReplacementCharacters)
{
    // Only reading is checked: a replacement character no longer tells which byte it stood for, so
    // these names can't return to their stored form.
    const struct {
        const char* what;
        std::string stored;
        std::u16string name;
    } cases[] = {
        {"a lone continuation byte", "\x01" "a\x80" "b", u"a\uFFFDb"},
        {"a cut sequence at the end", "\x01" "a\xD0", u"a\uFFFD"},
        {"an overlong slash", "\x01\xC0\xAF", u"\uFFFD\uFFFD"},
        {"only the mark", "\x01", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nameFromStored(c.stored), c.name);
    }
}

// A book whose name Windows-1251 cannot hold, and its archive's path in the
// recent list: the record and the entry hold the marked UTF-8, and a file
// read back is written again byte for byte.
TEST(StoredNames, AMarkedRecordAndRecentEntryAreWrittenAndReadBackExactly)
{
    const std::string name = storedNameOf(u"Αβγ ✓.zip\\Книга.txt");
    const std::string path = storedNameOf(u"C:\\Мои книги\\Αβγ ✓.zip\\Книга.txt");
    // Stops here if the name was not marked, as the byte table below would then describe another
    // form.
    ASSERT_EQ(name[0], kUtf8NameMark);
    SettingsFile file;
    recordReadingPosition(file, name.data(), uint32_t(name.size()), 1234, 56, 0);
    RecentFiles recent{};
    ASSERT_TRUE(bringToFront(recent, path.c_str()));
    const FixedSettings fixed;
    const std::vector<uint8_t> bytes = buildSettingsFile(file, fixed, recent);

    // Compares the part after the fixed settings by hand-written bytes; the last check covers the
    // whole image.
    const std::vector<uint8_t> table(bytes.begin() + kFixedPartSize, bytes.end());
    // count 1; head 12 + 30; offset 56; size 1234; the name; no extras; choice 0;
    // one recent entry of 4 + 51 bytes.
    const std::vector<uint8_t> expected = {
        0x01, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00, 0xD2, 0x04, 0x00, 0x00,
        0x01, 0xCE, 0x91, 0xCE, 0xB2, 0xCE, 0xB3, 0x20, 0xE2, 0x9C, 0x93, 0x2E, 0x7A, 0x69, 0x70, 0x5C,
        0xD0, 0x9A, 0xD0, 0xBD, 0xD0, 0xB8, 0xD0, 0xB3, 0xD0, 0xB0, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x37, 0x00, 0x00, 0x00, 0x01, 0x43,
        0x3A, 0x5C, 0xD0, 0x9C, 0xD0, 0xBE, 0xD0, 0xB8, 0x20, 0xD0, 0xBA, 0xD0, 0xBD, 0xD0, 0xB8, 0xD0,
        0xB3, 0xD0, 0xB8, 0x5C, 0xCE, 0x91, 0xCE, 0xB2, 0xCE, 0xB3, 0x20, 0xE2, 0x9C, 0x93, 0x2E, 0x7A,
        0x69, 0x70, 0x5C, 0xD0, 0x9A, 0xD0, 0xBD, 0xD0, 0xB8, 0xD0, 0xB3, 0xD0, 0xB0, 0x2E, 0x74, 0x78,
        0x74,
    };
    EXPECT_EQ(table, expected);

    SettingsFile again;
    FixedSettings read;
    RecentFiles readRecent{};
    ASSERT_TRUE(readSettingsImage(again, bytes.data(), uint32_t(bytes.size()), read, readRecent));
    EXPECT_EQ(savedOffset(again, name.data(), uint32_t(name.size()), 1234), 56u);
    ASSERT_EQ(readRecent.count, 1u);
    // The slot is read as a C string, so this also needs the terminating zero that the 51 bytes in
    // the file don't include.
    EXPECT_EQ(std::string(readRecent.slots[0]), path);
    EXPECT_EQ(nameFromStored(readRecent.slots[0], path.size()), u"C:\\Мои книги\\Αβγ ✓.zip\\Книга.txt");
    EXPECT_EQ(buildSettingsFile(again, read, readRecent), bytes);
}

} // namespace
