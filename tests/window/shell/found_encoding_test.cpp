// Books as they come today, opened through the real main window: the same
// book in every encoding and line end is found by itself and shows the very
// pixels of the Windows-1251 book; the find option, the reader's own choice
// remembered with the place, and the place kept across a re-encode that
// changes the text's length.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/app.h"
#include "engine/line_table.h"
#include "persist/recent_files.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/settings.h"
#include "tests/window/book_files.h"
#include "tests/window/harness.h"
#include "view/document.h"
#include "view/viewport.h"

namespace {

using Book = zb::BookTest;

constexpr int kAnsi = 0, kDos866 = 1, kKoi8r = 2, kUtf8 = 3;
constexpr int kFindOptionPosition = 5;

// Hard-wrapped prose, an indented paragraph and an empty line, capitals and
// ё: only letters all three Russian code pages have, and no line that ends
// in a capital Е (a byte the paragraph rules read as an ellipsis in 866).
std::string prose()
{
    std::string text = "Глава первая. ЁЖИК И ЧИТАТЕЛЬ\r\n\r\n";
    const std::string words = zw::paragraphs(24, 30);
    size_t column = 0;
    for (const char c : words) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            text += "\r\n    Ещё абзац\r\nс отступом и ёлкой.\r\n";
            column = 0;
            continue;
        }
        if (c == ' ' && column > 56) {
            text += "\r\n";
            column = 0;
            continue;
        }
        text += c;
        ++column;
    }
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string utf16(const std::string& cp1251, bool bigEndian)
{
    std::wstring wide(cp1251.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(1251, 0, cp1251.data(), int(cp1251.size()), &wide[0], int(wide.size()))));
    std::string out;
    for (const wchar_t unit : wide) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

struct FormCase {
    const char* name;
    std::string (*bytes)(const std::string& cp1251);
    int mark;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormCase kForms[] = {
    {"BareLf", [](const std::string& t) { return replaced(t, "\r\n", "\n"); }, kAnsi},
    {"BareCr", [](const std::string& t) { return replaced(t, "\r\n", "\r"); }, kAnsi},
    {"Dos866", [](const std::string& t) { return zb::fromCp1251(t, 866); }, kDos866},
    {"Koi8r", [](const std::string& t) { return zb::fromCp1251(t, 20866); }, kKoi8r},
    {"Utf8", [](const std::string& t) { return zb::fromCp1251(t, CP_UTF8); }, kUtf8},
    {"Utf8WithMark", [](const std::string& t) { return "\xEF\xBB\xBF" + zb::fromCp1251(t, CP_UTF8); }, kUtf8},
    {"Utf8BareLf", [](const std::string& t) { return zb::fromCp1251(replaced(t, "\r\n", "\n"), CP_UTF8); }, kUtf8},
    {"Utf16Le", [](const std::string& t) { return utf16(t, false); }, kUtf8},
    {"Utf16LeWithMark", [](const std::string& t) { return "\xFF\xFE" + utf16(t, false); }, kUtf8},
    {"Utf16Be", [](const std::string& t) { return utf16(t, true); }, kUtf8},
    {"Utf16BeWithMark", [](const std::string& t) { return "\xFE\xFF" + utf16(t, true); }, kUtf8},
    {"Utf16LeBareCr", [](const std::string& t) { return utf16(replaced(t, "\r\n", "\r"), false); }, kUtf8},
};

void expectMarks(int encoding, bool findOption)
{
    for (int position = 0; position <= kUtf8; ++position)
        EXPECT_EQ(zb::encodingChecked(position), position == encoding) << "encoding item " << position;
    EXPECT_EQ(zb::encodingChecked(kFindOptionPosition), findOption) << "the find option";
}

// What the view shows of a book: its text, its lines, and the pixels of
// the first page and of the last.
struct Pages {
    std::string text;
    uint32_t lines;
    zw::Shot first;
    zw::Shot last;
};

Pages pages()
{
    zw::pressKey(VK_HOME);
    const std::string text = zb::documentText();
    const uint32_t lines = gViewport.lineCount;
    zw::Shot first(gApp.view);
    zw::pressKey(VK_END);
    zw::Shot last(gApp.view);
    zw::pressKey(VK_HOME);
    return Pages{text, lines, first, last};
}

class FoundEncoding : public Book, public testing::WithParamInterface<FormCase> {};

TEST_P(FoundEncoding, OpensAsTheWindows1251BookPixelForPixel)
{
    const std::string text = prose();
    openNew("образец.txt", text);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    const Pages reference = pages();
    ASSERT_GT(reference.lines, uint32_t(zb::kVisibleLines)) << "the last page is another page";

    const std::string bytes = GetParam().bytes(text);
    ASSERT_FALSE(bytes == text);
    zb::MessageBoxes messages;
    const std::string path = openNew("книга.txt", bytes);
    EXPECT_TRUE(messages.finish().empty());
    EXPECT_EQ(gBook.currentEncoding, TextEncoding(GetParam().mark));
    expectMarks(GetParam().mark, true);
    EXPECT_EQ(gBook.bookFileSize, bytes.size()) << "the key keeps the file's real size";
    EXPECT_EQ(gBook.encodingChoice, kEncodingFound);

    const Pages shown = pages();
    EXPECT_TRUE(zb::sameBytes(shown.text, reference.text));
    EXPECT_EQ(shown.lines, reference.lines);
    EXPECT_TRUE(shown.first == reference.first) << "the first page differs";
    EXPECT_TRUE(shown.last == reference.last) << "the last page differs";
    EXPECT_TRUE(zb::sameBytes(zb::readFile(path), bytes)) << "the book is never written";
}

INSTANTIATE_TEST_SUITE_P(Forms, FoundEncoding, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// The records of the settings file as the program wrote it.
uint32_t choiceInFile(const std::string& name, uint32_t size)
{
    const std::string bytes = zb::settingsBytes();
    SettingsFile file;
    FixedSettings fixed;
    RecentFiles recent{};
    readSettingsImage(file, reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), fixed, recent);
    return savedEncodingChoice(file, name.data(), uint32_t(name.size()), size);
}

TEST_F(Book, TheReadersChoiceIsRememberedWithThePlaceOverTheFoundEncoding)
{
    const std::string text = prose();
    const std::string koi8 = zb::fromCp1251(text, 20866);
    const std::string koi8Path = openNew("кои.txt", koi8);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Koi8r);
    const std::string found = zb::documentText();

    zb::command(IDM_ACCEL_ENC_ANSI);
    const std::string asAnsi = zb::documentText();
    EXPECT_TRUE(zb::sameBytes(zb::recode(asAnsi, 20866, 1251), found)) << "the bytes as they are";
    expectMarks(kAnsi, true);
    EXPECT_EQ(gBook.encodingChoice, 1u);

    openNew("другая.txt", text);
    EXPECT_EQ(choiceInFile("кои.txt", uint32_t(koi8.size())), 1u);
    EXPECT_EQ(gBook.encodingChoice, kEncodingFound);
    zb::openByPath(koi8Path);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi) << "the choice over the found encoding";
    expectMarks(kAnsi, true);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), asAnsi));

    // With the option off, UTF-8 chosen for a UTF-16 book without a mark
    // reads it as UTF-16, and so does every later open of it.
    zb::command(IDM_ENC_AUTO);
    ASSERT_FALSE(gOptions.findEncoding);
    const std::string wide = utf16(text, false);
    const std::string widePath = openNew("широкая.txt", wide);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    expectMarks(kAnsi, false);
    zb::command(IDM_ACCEL_ENC_UTF8);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    expectMarks(kUtf8, false);
    const std::string read = zb::documentText();
    openNew("образец.txt", text);
    EXPECT_TRUE(zb::sameBytes(read, zb::documentText())) << "read as UTF-16";
    openNew("третья.txt", text);
    EXPECT_EQ(choiceInFile("широкая.txt", uint32_t(wide.size())), 4u);
    zb::openByPath(widePath);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), read));
    zb::openByPath(koi8Path);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi) << "the option off: the choice still holds";
    EXPECT_EQ(choiceInFile("другая.txt", uint32_t(text.size())), kEncodingFound);
}

TEST_F(Book, TheFindOptionChangesLaterOpensOnlyAndLivesInBitZeroOfByte141)
{
    // A settings file of today with its reserved bytes set by another tool,
    // bit 0 of byte 141 clear: the option is on.
    const std::string text = prose();
    openNew("первая.txt", text);
    openNew("вторая.txt", text + "\r\n");
    std::string today = zb::settingsBytes();
    ASSERT_GT(today.size(), size_t(kFixedPartSize));
    for (size_t at = 141; at < kFixedPartSize; ++at)
        today[at] = char(0x80 + (at & 0x7E));
    // Bits 1 to 4 of byte 141 and byte 150 are the reading-comfort settings
    // now, which this run holds as a fresh start has them.
    today[141] = char(0x80 | 0x60);
    today[150] = 0;
    zb::forgetBooks();
    zb::writeFile(zb::settingsFilePath(), today);

    const std::string utf8 = zb::fromCp1251(text, CP_UTF8);
    openNew("юникод.txt", utf8);
    EXPECT_TRUE(gOptions.findEncoding);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    openNew("кои.txt", zb::fromCp1251(text, 20866));
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Koi8r);
    openNew("третья.txt", text);
    // Found encodings are no choice: the records and the reserved bytes are
    // written as they always were.
    std::string written = zb::settingsBytes();
    EXPECT_EQ(written.substr(121, 4), today.substr(121, 4));
    EXPECT_EQ(written.substr(141, kFixedPartSize - 141), today.substr(141, kFixedPartSize - 141));
    EXPECT_EQ(choiceInFile("юникод.txt", uint32_t(utf8.size())), kEncodingFound);
    EXPECT_EQ(choiceInFile("кои.txt", uint32_t(text.size())), kEncodingFound);

    // Off: the book on screen stays as it is, the next one opens as ANSI.
    const std::string onScreen = zb::documentText();
    zb::command(IDM_ENC_AUTO);
    EXPECT_FALSE(gOptions.findEncoding);
    expectMarks(kAnsi, false);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), onScreen));
    openNew("юникод 2.txt", utf8);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Ansi);
    EXPECT_GT(zb::documentText().size(), onScreen.size() * 3 / 2) << "two bytes a letter: not decoded";
    written = zb::settingsBytes();
    EXPECT_EQ(uint8_t(written[141]), uint8_t(today[141] | 1)) << "bit 0 set, the others kept";
    EXPECT_EQ(written.substr(142, kFixedPartSize - 142), today.substr(142, kFixedPartSize - 142));

    // On again: written back as today's byte.
    zb::command(IDM_ENC_AUTO);
    expectMarks(kAnsi, true);
    openNew("юникод 3.txt", utf8);
    EXPECT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    EXPECT_EQ(zb::settingsBytes()[141], today[141]);
}

TEST_F(Book, ReencodingAcrossUtf8KeepsTheShareOfTheTextAndSingleBytesStayExact)
{
    std::string text;
    for (int chapter = 0; chapter < 8; ++chapter)
        text += prose();
    const std::string utf8 = zb::fromCp1251(text, CP_UTF8);
    openNew("длинная.txt", utf8);
    ASSERT_EQ(gBook.currentEncoding, TextEncoding::Utf8);
    const std::string decoded = zb::documentText();
    ASSERT_GT(gViewport.lineCount.load(), 400u);
    zw::dragThumbTo(300);
    const uint64_t before = gViewport.readingOffset;
    const uint64_t lengthBefore = gDocument.length;

    // The line holding the same share of the longer text comes on top.
    zb::command(IDM_ACCEL_ENC_ANSI);
    const uint64_t share = before * gDocument.length / lengthBefore;
    const uint32_t top = gViewport.topLine;
    EXPECT_LE(lineStart(gLineTable, top), share);
    EXPECT_GT(lineStart(gLineTable, top + 1), share);
    EXPECT_EQ(gViewport.readingOffset.load(), lineStart(gLineTable, top));
    ASSERT_GT(gDocument.length, lengthBefore * 3 / 2);

    // Between single-byte encodings the offset is the same: the line that
    // holds it, in the new layout, comes on top.
    const uint32_t exact = gViewport.readingOffset;
    zb::command(IDM_ACCEL_ENC_KOI8R);
    EXPECT_LE(lineStart(gLineTable, gViewport.topLine), exact);
    EXPECT_GT(lineStart(gLineTable, gViewport.topLine + 1), exact);

    // And back: near the line it started from, never past it by a page.
    const uint64_t lengthKoi8 = gDocument.length;
    const uint64_t exactKoi8 = gViewport.readingOffset;
    zb::command(IDM_ACCEL_ENC_UTF8);
    EXPECT_TRUE(zb::sameBytes(zb::documentText(), decoded));
    const uint64_t back = exactKoi8 * gDocument.length / lengthKoi8;
    EXPECT_LE(lineStart(gLineTable, gViewport.topLine), back);
    EXPECT_GT(lineStart(gLineTable, gViewport.topLine + 1), back);
    EXPECT_LE(gViewport.topLine.load(), 300u);
    EXPECT_GE(gViewport.topLine.load(), 300u - 3);
}

} // namespace
