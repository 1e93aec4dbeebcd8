/*
 * Checks the decoding of UTF-8 and UTF-16 books to Windows-1251 bytes, and the import that then
 * joins the decoded lines into paragraphs. Expected texts come from three places: tables written
 * by hand, plain decoders kept here that work a byte or a unit at a time, and the same book taken
 * another way, such as on one thread or as Windows-1251. Most books are decoded many ways, since
 * buffer layout, vector blocks, thread count and block size may change the route but not one byte
 * or count. Those choices partly sit in globals shared with the engine, so a test that changes
 * them saves the old value first and puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/line_table.h"
#include "engine/parallel.h"
#include "engine/unicode_vector.h"
#include "tests/support/notation.h"

namespace {

// One way of decoding a book: into a buffer of its own, or in place with
// the text `below` bytes under the book's start (0: over it), with or
// without the vector blocks.
struct Decoding {
    // Names the buffer layout and the vector setting in failure messages, for example "3 bytes
    // below, words".
    std::string way;
    Bytes text;
    // What decodeUnicode reported: the length, and the TABs, LFs and CRs in the decoded text.
    // expectSame compares these as well as the bytes, so a wrong count shows even when the text is
    // right.
    DecodedText counts;
};

// Stands for a separate output buffer in the place of a distance. No real distance can equal
// SIZE_MAX, while 0 is taken: it means decoding right over the book.
constexpr size_t kApart = SIZE_MAX;

// Runs decodeUnicode once with the given layout and copies the result out. In place the book lies
// at `below` in the buffer and the text is written from the buffer's start, so with `below` 3 the
// first byte written lands three bytes under the first byte read. Everything not yet written holds
// 0xEE, which lets the check at the end see a stray write.
Decoding decodeOneWay(const Bytes& file, UnicodeForm form, size_t below, bool vectors)
{
    const uint32_t size = uint32_t(file.size());
    const bool apart = below == kApart;
    const size_t at = apart ? 0 : below;
    // A guard byte after the book, and in place the bytes under it.
    Bytes buffer(at + file.size() + 1, 0xEE);
    // Left empty when decoding in place; otherwise as long as the book plus one guard byte. The
    // book's size is room enough, because a character takes at least one byte of the book and
    // gives exactly one byte of text.
    Bytes out(apart ? file.size() + 1 : 0, 0xEE);
    std::copy(file.begin(), file.end(), buffer.begin() + at);
    uint8_t* const into = apart ? out.data() : buffer.data();
    // The switch is global, so it is set just around the call and put back at once; otherwise the
    // choice would leak into the imports that the tests run next.
    const bool saved = gDecodeVectors;
    gDecodeVectors = vectors;
    const DecodedText counts = decodeUnicode(buffer.data() + at, size, form, into);
    gDecodeVectors = saved;
    Decoding decoding;
    decoding.way = std::string(apart ? "apart" : below == 0 ? "in place" : std::to_string(below) + " bytes below") +
                   (vectors ? ", vectors" : ", words");
    // The text is copied because both buffers end with this function.
    decoding.text.assign(into, into + counts.length);
    decoding.counts = counts;
    // The guard is the byte behind the room for the text when apart, and the byte behind the book
    // when in place. Either one changing means that the decoder wrote beyond the memory it was
    // given.
    EXPECT_EQ(apart ? out[size] : buffer[at + size], 0xEE) << decoding.way << ": written past the book";
    return decoding;
}

// Every way of decoding `file`, each of which must give the same.
std::vector<Decoding> decodeEveryWay(const Bytes& file, UnicodeForm form)
{
    // The order matters to expectEveryWayAlike, which measures the rest against the first entry:
    // the decoding without vectors into a separate buffer, where reading and writing can't disturb
    // each other.
    std::vector<Decoding> ways;
    for (const bool vectors : {false, true}) {
        // On a processor without the vector blocks only the five word decodings are returned, so
        // callers must not count on ten.
        if (vectors && !decodeVectorsAvailable())
            continue;
        // The small distances put the write position just behind the read position, where a
        // decoder that stores a whole word or block at a time could overwrite bytes it has still
        // to read.
        for (const size_t below : {kApart, size_t(0), size_t(1), size_t(3), size_t(8)})
            ways.push_back(decodeOneWay(file, form, below, vectors));
    }
    return ways;
}

// Uses EXPECT throughout, so that one bad decoding reports its text and all its counts together. A
// caller that wants to stop at the first bad file has to ask HasFailure itself.
void expectSame(const Decoding& decoding, const Decoding& expected, const Bytes& file)
{
    EXPECT_EQ(notationOf(decoding.text), notationOf(expected.text)) << decoding.way << ", file: " << notationOf(file);
    EXPECT_EQ(decoding.counts.length, expected.counts.length) << decoding.way;
    EXPECT_EQ(decoding.counts.tabs, expected.counts.tabs) << decoding.way << ", file: " << notationOf(file);
    EXPECT_EQ(decoding.counts.lineFeeds, expected.counts.lineFeeds) << decoding.way << ", file: " << notationOf(file);
    EXPECT_EQ(decoding.counts.carriageReturns, expected.counts.carriageReturns)
        << decoding.way << ", file: " << notationOf(file);
}

// Decodes `file` every way and expects each to give what the first gave.
void expectEveryWayAlike(const Bytes& file, UnicodeForm form)
{
    // This shows agreement only: a mistake shared by all the ways would pass. The callers
    // therefore also compare the imported text with an expected one.
    const std::vector<Decoding> ways = decodeEveryWay(file, form);
    for (const Decoding& way : ways)
        expectSame(way, ways.front(), file);
}

// Holds one import for the length of a scope and gives its text back to the engine at the end. An
// empty book is passed as a null pointer with size 0.
struct Imported {
    // ByMark is the default form, so a test names a form only where the book has no mark to tell
    // it or where a told form is what it checks.
    Imported(const Bytes& file, TextEncoding encoding, UnicodeForm form = UnicodeForm::ByMark)
        : result(importText(file.empty() ? nullptr : file.data(), uint32_t(file.size()), encoding, form))
    {
    }
    ~Imported() { releaseDocumentText(result.text); }
    // Returns a copy, which is why a test may call it on a temporary Imported and keep the bytes
    // after the text is released.
    Bytes bytes() const { return Bytes(result.text.bytes, result.text.bytes + result.text.length); }

    ImportResult result;
};

// Encodes each character in the shortest form. U+0416, for example, is below 0x800: 0x416 >> 6 is
// 0x10, giving 0xD0, and the low six bits 0x16 give 0x96. Surrogates and values past U+10FFFF are
// not checked for, so malformed input has to be written as bytes instead.
Bytes utf8Of(const std::u32string& text)
{
    Bytes out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(uint8_t(c));
        } else if (c < 0x800) {
            out.push_back(uint8_t(0xC0 | c >> 6));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(uint8_t(0xE0 | c >> 12));
            out.push_back(uint8_t(0x80 | (c >> 6 & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        } else {
            out.push_back(uint8_t(0xF0 | c >> 18));
            out.push_back(uint8_t(0x80 | (c >> 12 & 0x3F)));
            out.push_back(uint8_t(0x80 | (c >> 6 & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Writes no mark; a test that wants one puts it in front. Characters from U+10000 up become a
// surrogate pair: for U+1F600 the rest after subtracting 0x10000 is 0xF600, whose upper part 0x3D
// gives 0xD83D and whose low ten bits 0x200 give 0xDE00.
Bytes utf16Of(const std::u32string& text, bool bigEndian)
{
    Bytes out;
    auto unit = [&](uint32_t u) {
        out.push_back(uint8_t(bigEndian ? u >> 8 : u & 0xFF));
        out.push_back(uint8_t(bigEndian ? u & 0xFF : u >> 8));
    };
    for (char32_t c : text) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Written out by hand from the published code page, so the decoder is not
// checked against itself.
const struct {
    // Also the lookup table of cp1251Of below, which finds here each character of the fixture that
    // is neither ASCII nor in the run from А to я. A new character in the fixture may need a row
    // here.
    char32_t character;
    // 0x3F, the question mark, is what a character without a Windows-1251 byte turns into.
    uint8_t byte;
} kCp1251Samples[] = {
    {U'А', 0xC0}, {U'я', 0xFF}, {U'Ё', 0xA8}, {U'ё', 0xB8}, {U'—', 0x97}, {U'–', 0x96}, {U'…', 0x85},
    {U'«', 0xAB}, {U'»', 0xBB}, {U'„', 0x84}, {U'“', 0x93}, {U'№', 0xB9}, {U'€', 0x88}, {U'Ґ', 0xA5},
    {U'ґ', 0xB4}, {U'І', 0xB2}, {U'ў', 0xA2}, {U'Ђ', 0x80}, {U'џ', 0x9F}, {U'™', 0x99}, {0xA0, 0xA0},
    {U'§', 0xA7}, {U'°', 0xB0}, {U'±', 0xB1}, {U'·', 0xB7}, {U'¤', 0xA4}, {U'~', 0x7E}, {0x00, 0x00},
    // Characters Windows-1251 lacks.
    {U'é', 0x3F}, {U'Ω', 0x3F}, {U'中', 0x3F}, {0x1F600, 0x3F}, {0xFFFD, 0x3F},
    {U'ѐ', 0x3F}, {0x0460, 0x3F}, {0x00FF, 0x3F}, {0x0098, 0x3F},
};

// Each book is a single character, and no sample is a space, a TAB or a line end. The paragraph
// rules then have nothing to change, and the imported text is the bare result of decoding. The two
// UTF-16 books carry no mark, so their byte order has to be told.
TEST(Unicode, EachCharacterBecomesItsWindows1251Byte)
{
    for (const auto& sample : kCp1251Samples) {
        const std::u32string text(1, sample.character);
        const Bytes expected{sample.byte};
        EXPECT_EQ(Imported(utf8Of(text), TextEncoding::Utf8).bytes(), expected) << std::hex << sample.character;
        EXPECT_EQ(Imported(utf16Of(text, false), TextEncoding::Utf8, UnicodeForm::Utf16Le).bytes(), expected)
            << std::hex << sample.character;
        EXPECT_EQ(Imported(utf16Of(text, true), TextEncoding::Utf8, UnicodeForm::Utf16Be).bytes(), expected)
            << std::hex << sample.character;
    }
}

// One short book and the text it must import as.
struct DecodeCase {
    UnicodeForm form;
    Bytes file;
    // In the notation of tests/support, with letters as Windows-1251 bytes: "\xC0" is А.
    const char* text;
};

// A sequence that breaks off gives one '?' for the bytes that were still valid, and reading
// resumes at the byte that broke it. In the long row F1 80 80, E1 80 and C2 give one each before
// the b, while the stray bytes 80 and 80 BF give one per byte. ED A0 80 gives three, as A0 may not
// follow ED and neither A0 nor 80 can start a sequence. No row decodes to a space, TAB or line
// end, so joining leaves the text alone.
const DecodeCase kDecodeCases[] = {
    // Maximal subparts: a surrogate in UTF-8, a broken four-byte sequence,
    // over-long forms and bytes that never start a sequence.
    {UnicodeForm::ByMark, {0xED, 0xA0, 0x80}, "???"},
    {UnicodeForm::ByMark, {0xF0, 0x90, 0x28}, "?("},
    {UnicodeForm::ByMark, {'a', 0xE2, 0x82}, "a?"},
    {UnicodeForm::ByMark, {'a', 0xF0, 0x9F, 0x98}, "a?"},
    {UnicodeForm::ByMark, {0xC0, 0xAF}, "??"},
    {UnicodeForm::ByMark, {0xE0, 0x80, 0xAF}, "???"},
    {UnicodeForm::ByMark, {0xF4, 0x90, 0x80, 0x80}, "????"},
    {UnicodeForm::ByMark, {0xF5, 0x80}, "??"},
    {UnicodeForm::ByMark, {0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}, "a???b?c??d"},
    {UnicodeForm::ByMark, {0xD0, 0x41, 0xD0, 0x90}, "?A\xC0"},
    {UnicodeForm::ByMark, {0xF4, 0x8F, 0xBF, 0xBF}, "?"},
    // Marks: dropped at the start only, and each form drops its own.
    {UnicodeForm::ByMark, {0xEF, 0xBB, 0xBF}, ""},
    {UnicodeForm::ByMark, {0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'x'}, "?x"},
    {UnicodeForm::ByMark, {0xEF, 0xBB}, "?"},
    {UnicodeForm::ByMark, {0xFF, 0xFE}, ""},
    {UnicodeForm::ByMark, {0xFE, 0xFF, 0x04, 0x10}, "\xC0"},
    {UnicodeForm::Utf8, {0xFF, 0xFE, 'x'}, "??x"},
    {UnicodeForm::Utf8, {0xEF, 0xBB, 0xBF, 'x'}, "x"},
    {UnicodeForm::Utf16Le, {0x41, 0x00, 0x10, 0x04}, "A\xC0"},
    {UnicodeForm::Utf16Le, {0xFF, 0xFE, 0x41, 0x00}, "A"},
    {UnicodeForm::Utf16Be, {0x00, 0x41, 0x04, 0x10}, "A\xC0"},
    {UnicodeForm::Utf16Be, {0xFE, 0xFF, 0x00, 0x41}, "A"},
    // Surrogates: a pair is one character, Windows-1251 has none of them;
    // an unpaired one is one '?', and so is an odd last byte.
    {UnicodeForm::ByMark, {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00}, "?A"},
    {UnicodeForm::ByMark, {0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}, "?A"},
    {UnicodeForm::ByMark, {0xFF, 0xFE, 0x00, 0xDC, 0x41, 0x00}, "?A"},
    {UnicodeForm::ByMark, {0xFF, 0xFE, 0x00, 0xD8, 0x00, 0xD8, 0x00, 0xDC}, "??"},
    {UnicodeForm::ByMark, {0xFF, 0xFE, 0x41, 0x00, 0x00, 0xD8}, "A?"},
    {UnicodeForm::ByMark, {0xFE, 0xFF, 0xDB, 0xFF, 0xDF, 0xFF, 0x00, 0x42}, "?B"},
    {UnicodeForm::ByMark, {0xFF, 0xFE, 0x41, 0x00, 0x42}, "A?"},
    {UnicodeForm::Utf16Be, {0x00}, "?"},
};

TEST(Unicode, MalformedSequencesMarksAndSurrogates)
{
    for (const DecodeCase& row : kDecodeCases) {
        Imported imported(row.file, TextEncoding::Utf8, row.form);
        ASSERT_TRUE(imported.result.ok);
        EXPECT_EQ(notationOf(imported.bytes()), row.text) << "file: " << notationOf(row.file);
        // The size reported is that of the book as stored, with its mark and before decoding, not
        // that of the text.
        EXPECT_EQ(imported.result.fileSize, row.file.size());
        expectEveryWayAlike(row.file, row.form);
    }
}

// Paragraphs, a TAB, an indented line, an empty-line break, sentence ends
// in ellipsis and quotes, and characters from every part of the table.
const std::u32string kFixture =
    U"\tГлава первая\r\n\r\n"
    U"Жили-были старик со старухой у самого синего моря; жили они\r\n"
    U"в ветхой землянке ровно тридцать лет и три года…\r\n"
    U"   Старик ловил неводом рыбу, а старуха пряла свою пряжу.\r\n"
    U"«Ёлка — ёж», — сказал он, и № 5 стоил 10 € или 3 ™.\r\n"
    U"Ещё строка без точки\r\n"
    U"продолжает абзац\r\n\r\n\r\n"
    U"Конец.\r\n";

// Replaces the CR LF pairs and leaves other characters as they are. At the last character compare
// sees only the one that is left, which can't equal the pair, so nothing is read past the end.
std::u32string withLineEnds(const std::u32string& text, const std::u32string& end)
{
    std::u32string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text.compare(k, 2, U"\r\n") == 0) {
            // Skips the LF here; the loop's own step skips the CR.
            out += end;
            ++k;
        } else {
            out += text[k];
        }
    }
    return out;
}

// Encodes without the engine's tables, so that the reference text does not depend on the code
// under test. The letters from А to я are one run in both sets: я is 0x3F after А, so it becomes
// 0xC0 + 0x3F = 0xFF. Ё and ё lie outside that run and come from the samples.
Bytes cp1251Of(const std::u32string& text)
{
    Bytes out;
    for (char32_t c : text) {
        // For a character beyond ASCII, 0 means that no byte has been found yet; the check below
        // fails if it stays so.
        uint8_t b = c < 0x80 ? uint8_t(c) : 0;
        if (c >= U'А' && c <= U'я')
            b = uint8_t(0xC0 + (c - U'А'));
        for (const auto& sample : kCp1251Samples) {
            if (sample.character == c)
                b = sample.byte;
        }
        EXPECT_TRUE(c < 0x80 || b != 0) << std::hex << c;
        out.push_back(b);
    }
    return out;
}

// Lays the text out and copies the start of each line, so the table can be released before
// returning and two layouts compare as plain vectors.
std::vector<uint32_t> startsOf(const DocumentText& text)
{
    LineTable table = layoutLines(text.bytes, text.length, uniformWidths(7), 300);
    EXPECT_NE(table.cells, nullptr);
    std::vector<uint32_t> starts;
    // The check above does not stop the function when the layout failed, so the null test keeps
    // lineCount and lineStart away from a table without cells.
    for (uint32_t i = 0; table.cells && i < lineCount(table); ++i)
        starts.push_back(lineStart(table, i));
    releaseLineTable(table);
    return starts;
}

// The fixture is encoded in seven ways with three line ends each, and all 21 books must import as
// the same text. The yardstick is the fixture as Windows-1251 with CR LF. The line starts are
// compared too, since they are what a reader of the text works from.
TEST(Unicode, EveryFormAndLineEndGivesTheWindows1251TextAndLines)
{
    const Bytes reference = cp1251Of(kFixture);
    Imported expected(reference, TextEncoding::Ansi);
    ASSERT_TRUE(expected.result.ok);
    const std::vector<uint32_t> expectedStarts = startsOf(expected.result.text);
    // Makes sure that the comparison below has real lines in it; two empty layouts would agree as
    // well.
    ASSERT_GT(expectedStarts.size(), 8u);

    const Bytes utf8Mark{0xEF, 0xBB, 0xBF};
    const Bytes leMark{0xFF, 0xFE};
    const Bytes beMark{0xFE, 0xFF};
    // Takes the first part by value, because it is the one that grows.
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Form {
        const char* name;
        TextEncoding encoding;
        UnicodeForm form;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        Bytes (*encode)(const std::u32string&);
        Bytes mark;
    };
    const Form forms[] = {
        {"windows-1251", TextEncoding::Ansi, UnicodeForm::ByMark, cp1251Of, {}},
        {"utf-8", TextEncoding::Utf8, UnicodeForm::ByMark, utf8Of, {}},
        {"utf-8 with mark", TextEncoding::Utf8, UnicodeForm::ByMark, utf8Of, utf8Mark},
        {"utf-16le", TextEncoding::Utf8, UnicodeForm::ByMark, [](const std::u32string& t) { return utf16Of(t, false); }, leMark},
        {"utf-16be", TextEncoding::Utf8, UnicodeForm::ByMark, [](const std::u32string& t) { return utf16Of(t, true); }, beMark},
        {"utf-16le told", TextEncoding::Utf8, UnicodeForm::Utf16Le, [](const std::u32string& t) { return utf16Of(t, false); }, {}},
        {"utf-16be told", TextEncoding::Utf8, UnicodeForm::Utf16Be, [](const std::u32string& t) { return utf16Of(t, true); }, {}},
    };
    const std::u32string ends[] = {U"\r\n", U"\n", U"\r"};
    for (const Form& form : forms) {
        for (const std::u32string& end : ends) {
            // The line ends are changed before encoding, so in UTF-16 they become whole two-byte
            // units. With a bare end the book holds no CR LF pair at all, and each LF, or each CR,
            // is then read as a line end.
            const Bytes file = join(form.mark, form.encode(withLineEnds(kFixture, end)));
            Imported imported(file, form.encoding, form.form);
            ASSERT_TRUE(imported.result.ok);
            const std::string what = std::string(form.name) + " with line end " + std::to_string(end.size()) +
                                     (end == U"\r" ? " CR" : " LF");
            EXPECT_EQ(notationOf(imported.bytes()), notationOf(expected.bytes())) << what;
            EXPECT_EQ(startsOf(imported.result.text), expectedStarts) << what;
            EXPECT_EQ(imported.result.fileSize, file.size()) << what;
            // The Windows-1251 book is left out because decodeUnicode takes only Unicode forms.
            // TextEncoding::Utf8 stands for UTF-16 books here as well, the form telling them
            // apart.
            if (form.encoding == TextEncoding::Utf8)
                expectEveryWayAlike(file, form.form);
        }
    }
}

TEST(Unicode, SingleByteEncodingsImportAndConvertAsBefore)
{
    // 866 "Я а т", TAB-indented, with a bare LF line end.
    const Bytes file{0x09, 0x9F, 0x20, 0xA0, 0x0A, 0xE2};
    Imported imported(file, TextEncoding::Ascii);
    ASSERT_TRUE(imported.result.ok);
    // The TAB gives four spaces, 9F becomes DF and A0 becomes E0. The LF counts as a line end
    // since the book has no CR LF pair, and as it follows a letter and the next line is not
    // indented, it joins the lines with a space. E2 becomes F2.
    EXPECT_EQ(notationOf(imported.bytes()), "␣␣␣␣\xDF␣\xE0␣\xF2");
}

TEST(Unicode, JoinedInPlaceAsTheDecodedTextWouldBe)
{
    // The decoded text is joined inside the buffer it is written to; TABs
    // and bare line ends, which make the text longer, must never overtake
    // what is still to be read. Runs of TABs make the buffer grow first.
    const std::vector<Bytes> pieces = {{0x09}, {0x09}, {0x0A}, {0x0D}, {0x0D, 0x0A}, {' '}, {' '}, {'.'},
                                       {'a'}, {0xD0, 0x96}, {0xE2, 0x80, 0xA6}, {0xED, 0xA0}, {0xFF}};
    // A fixed seed gives the same books in each run, so a failure can be repeated.
    std::mt19937 random(1251);
    for (int round = 0; round < 2000; ++round) {
        Bytes file;
        // Every fiftieth round is a book of 40000 TABs. Each grows by three bytes, 120000 in all,
        // far beyond the 20000 bytes of slack, while the other rounds stay short.
        const size_t count = round % 50 == 0 ? 40000 : random() % 300;
        const uint32_t banned = random() % 4; // none, or no CR LF, no LF, no CR
        for (size_t k = 0; k < count; ++k) {
            Bytes piece = pieces[random() % pieces.size()];
            if (round % 50 == 0)
                piece = Bytes{0x09};
            const bool pair = piece.size() == 2 && piece[0] == 0x0D && piece[1] == 0x0A;
            // Value 2 drops the pair along with the LF, and 3 drops it along with the CR, so those
            // books are left with a single kind of line end. That is needed for bare CRs and bare
            // LFs to be taken as line ends.
            if ((banned == 1 && pair) || (banned == 2 && (piece[0] == 0x0A || pair)) ||
                (banned == 3 && piece[0] == 0x0D))
                continue;
            file.insert(file.end(), piece.begin(), piece.end());
        }
        // The spare byte keeps data() pointing at real storage even when the book came out empty.
        Bytes decoded(file.size() + 1);
        decoded.resize(decodeUnicode(file.data(), uint32_t(file.size()), UnicodeForm::Utf8, decoded.data()).length);
        // The same text by the longer road: decoded into a buffer of its own, then imported as
        // Windows-1251. No decoding shares the buffer with the joining there, so a difference
        // points to the work in place.
        Imported expected(decoded, TextEncoding::Ansi);
        Imported imported(file, TextEncoding::Utf8, UnicodeForm::Utf8);
        ASSERT_TRUE(imported.result.ok);
        ASSERT_EQ(notationOf(imported.bytes()), notationOf(expected.bytes())) << "file: " << notationOf(file);
        const DocumentText& text = imported.result.text;
        for (uint32_t k = text.length; k < text.capacity; ++k)
            ASSERT_EQ(text.bytes[k], 0) << "behind the text at " << k;
    }
}

// A plain decoder written from the table of well-formed UTF-8 sequences,
// one byte at a time, for the word-at-a-time decoder to be checked by.
Bytes referenceUtf8(const Bytes& file)
{
    // One mark at the start is skipped; a second one is decoded like any other character and gives
    // '?'.
    size_t k = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF ? 3 : 0;
    Bytes out;
    while (k < file.size()) {
        const uint8_t b = file[k];
        size_t length = 0;
        // The range allowed for the second byte. It is narrower after four lead bytes: E0 and F0
        // would otherwise admit over-long forms, ED surrogates, and F4 values past U+10FFFF. Later
        // bytes always have the full range 80 to BF.
        uint8_t low = 0x80, high = 0xBF;
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        // Continuation bytes, C0, C1 and F5 to FF can't start a sequence. Each gives a '?' of its
        // own.
        if (length == 0) {
            out.push_back('?');
            ++k;
            continue;
        }
        // The shift leaves just the value bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        uint32_t codePoint = length == 1 ? b : b & (0x7F >> length);
        size_t taken = 1;
        // The byte that breaks a sequence is not taken and is read again as a new start. In F0 90
        // 28 the 90 fits and the 28 does not, so two bytes give one '?' and the 28 then gives '('.
        for (; taken < length && k + taken < file.size(); ++taken) {
            const uint8_t c = file[k + taken];
            if (c < (taken == 1 ? low : 0x80) || c > (taken == 1 ? high : 0xBF))
                break;
            codePoint = codePoint << 6 | (c & 0x3F);
        }
        out.push_back(taken == length ? cp1251ByteOf(codePoint) : '?');
        // At least the lead byte has been taken, so the loop always moves on.
        k += taken;
    }
    return out;
}

// The plain decoder for UTF-16. It does not look for a mark, so a caller whose book begins with
// one has to cut it off first.
Bytes referenceUtf16(const Bytes& file, bool bigEndian)
{
    auto unitAt = [&](size_t k) { return bigEndian ? file[k] << 8 | file[k + 1] : file[k + 1] << 8 | file[k]; };
    Bytes out;
    size_t k = 0;
    while (k + 1 < file.size()) {
        const uint32_t unit = unitAt(k);
        k += 2;
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && k + 1 < file.size() && unitAt(k) >= 0xDC00 && unitAt(k) < 0xE000)
            k += 2;
        out.push_back(unit >= 0xD800 && unit < 0xE000 ? '?' : cp1251ByteOf(unit));
    }
    // One byte is left over when the length is odd, and it gives one '?'.
    if (k < file.size())
        out.push_back('?');
    return out;
}

// Here the yardstick comes from outside the engine's decoder, so a mistake common to all its ways
// shows too. The expected counts are taken from the decoded text and not from the book, where a
// byte such as 0x0A may be half of a UTF-16 unit.
void expectDecodedAs(const Bytes& file, UnicodeForm form, const Bytes& expected)
{
    auto count = [&](uint8_t b) { return uint32_t(std::count(expected.begin(), expected.end(), b)); };
    for (const Decoding& decoded : decodeEveryWay(file, form)) {
        EXPECT_EQ(notationOf(decoded.text), notationOf(expected)) << decoded.way << ", file: " << notationOf(file);
        EXPECT_EQ(decoded.counts.tabs, count(0x09)) << decoded.way << ", file: " << notationOf(file);
        EXPECT_EQ(decoded.counts.lineFeeds, count(0x0A)) << decoded.way << ", file: " << notationOf(file);
        EXPECT_EQ(decoded.counts.carriageReturns, count(0x0D)) << decoded.way << ", file: " << notationOf(file);
    }
}

TEST(Unicode, EveryPlaceInAWordDecodesAsThePlainDecoder)
{
    // Each probe is put after 0 to 17 bytes of ASCII or Russian, so that it
    // starts at every place in a word of 4 or 8 bytes and straddles the
    // next; after it come nothing, ASCII or a Russian letter.
    const Bytes probes[] = {
        {0xD0, 0x96},       {0xD1, 0x8F},       {0xD0},                 {0xD0, 0x41},       {0xD0, 0xD0, 0x90},
        {0x80},             {0xBF, 0x80},       {0xC0, 0xAF},           {0xC1, 0xBF},       {0xC2, 0xA0},
        {0xDF, 0xBF},       {0xE2, 0x80, 0x94}, {0xE2, 0x80},           {0xED, 0xA0, 0x80}, {0xE0, 0x80, 0xAF},
        {0xF0, 0x90, 0x28}, {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x90, 0x80, 0x80}, {0xF5}, {0xFF},
        {0xEF, 0xBB, 0xBF}, {0x09},             {0x0D, 0x0A},           {0x0A},             {0x0D},
        {0xD0, 0x09},       {'a', 0xD0},        {0xD1, 0x81, 0xD1, 0x81, 0xD1, 0x81, 0xD1, 0x81},
    };
    const Bytes leadIns[] = {bytesOf("abcdefghijklmnopq"), {0xD0, 0x90, 0xD0, 0x91, 0xD0, 0x92, 0xD0, 0x93, 0xD0,
                                                            0x94, 0xD0, 0x95, 0xD0, 0x81, 0xD1, 0x91, 0xD1, 0x8F},
                             {'x', 0xD0, 0x96, ' ', 0xD1, 0x8F, 0xD0, 0x96, '.', 0xD0, 0x96, 0xD0, 0x96, ' ', 0x09,
                              0xD0, 0x96, 'y'}};
    // With no tail the book ends inside a probe that is cut short, which tests the end of the
    // input; the other tails put a valid byte or letter right behind it.
    const Bytes tails[] = {{}, bytesOf("z"), {0xD0, 0x96}, bytesOf("rest of the line")};
    for (const Bytes& probe : probes) {
        for (const Bytes& leadIn : leadIns) {
            // 17 is the length of the shortest lead-in. An odd number cuts the all-Russian one in
            // the middle of a letter, so the probe also comes right after a lone lead byte.
            for (size_t before = 0; before <= 17; ++before) {
                for (const Bytes& tail : tails) {
                    Bytes file(leadIn.begin(), leadIn.begin() + before);
                    file.insert(file.end(), probe.begin(), probe.end());
                    file.insert(file.end(), tail.begin(), tail.end());
                    const Bytes expected = referenceUtf8(file);
                    expectDecodedAs(file, UnicodeForm::Utf8, expected);
                    Imported imported(file, TextEncoding::Utf8, UnicodeForm::Utf8);
                    // The plain decoder's bytes go through the same joining, so the two texts can
                    // differ only by how the book was decoded.
                    Imported reference(expected, TextEncoding::Ansi);
                    ASSERT_TRUE(imported.result.ok);
                    ASSERT_EQ(notationOf(imported.bytes()), notationOf(reference.bytes())) << notationOf(file);
                }
            }
        }
    }
}

TEST(Unicode, Utf16OfEveryLengthDecodesAsThePlainDecoder)
{
    // Units and halves of surrogate pairs in both orders, cut at every
    // length, odd ones included.
    const uint16_t units[] = {0x0416, 0x0041, 0xD83D, 0xDE00, 0x2014, 0xDC00, 0x0009, 0xD800, 0xD800, 0xDFFF,
                              0x000D, 0x000A, 0x045F, 0x0460, 0x0490, 0x00A0, 0xFFFE, 0x0000, 0xDBFF, 0x044F};
    for (const bool bigEndian : {false, true}) {
        Bytes whole;
        for (const uint16_t unit : units) {
            // The casts keep the low byte, so each unit is written high byte first or low byte
            // first as the order asks.
            whole.push_back(uint8_t(bigEndian ? unit >> 8 : unit));
            whole.push_back(uint8_t(bigEndian ? unit : unit >> 8));
        }
        // The 20 units give 40 bytes, so each order is cut at 41 lengths, which ends books between
        // the halves of a pair and in the middle of a unit. The first unit is an ordinary letter,
        // so no book starts with a mark and the plain decoder can be used as it is.
        for (size_t length = 0; length <= whole.size(); ++length) {
            const Bytes file(whole.begin(), whole.begin() + length);
            expectDecodedAs(file, bigEndian ? UnicodeForm::Utf16Be : UnicodeForm::Utf16Le,
                            referenceUtf16(file, bigEndian));
        }
    }
}

TEST(Unicode, BooksThatGrowALotJoinAsTheirDecodedText)
{
    // More growth than the slack the text is decoded behind: the decoded
    // text must be moved, within its buffer or to a larger one.
    struct GrowingBook {
        // Only for the failure messages.
        const char* name;
        Bytes line;
        uint32_t lines;
        // Put once behind the repeated lines.
        Bytes last;
        bool grows; // else it checks the finding of the line end only
    };
    // "Жили были." with its sentence end, so that each bare line end
    // becomes a CR LF.
    const Bytes russian{0xD0, 0x96, 0xD0, 0xB8, 0xD0, 0xBB, 0xD0, 0xB8, ' ', 0xD0, 0xB1, 0xD1, 0x8B, 0xD0, 0xBB, 0xD0, 0xB8, '.'};
    auto with = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Two TABs add 6 bytes to a line, so 6000 lines grow by 36000. A bare line end after a full
    // stop adds one byte, so 30000 lines grow by 30000; both are more than the 20000 bytes of
    // slack. In the last book the single CR LF pair at the end makes all the LFs before it
    // ordinary bytes, so the line end can't be settled before the whole book has been looked at.
    const GrowingBook books[] = {
        {"TAB-indented Russian, CR LF", with(with({0x09, 0x09}, russian), {0x0D, 0x0A}), 6000, {}, true},
        {"Russian, bare LF", with(russian, {0x0A}), 30000, {}, true},
        {"ASCII, bare LF", bytesOf("plain words.␊"), 30000, {}, true},
        {"TABs in ASCII, bare CR", bytesOf("⇥a⇥b␍"), 10000, {}, true},
        {"bare CR and LF, no pair", with(with(russian, {0x0D}), with(russian, {0x0A})), 25000, {}, true},
        {"bare LF, one CR LF pair at the end", with(russian, {0x0A}), 30000, bytesOf("end¶"), false},
    };
    for (const GrowingBook& book : books) {
        Bytes file;
        for (uint32_t k = 0; k < book.lines; ++k)
            file.insert(file.end(), book.line.begin(), book.line.end());
        file.insert(file.end(), book.last.begin(), book.last.end());
        Imported imported(file, TextEncoding::Utf8, UnicodeForm::Utf8);
        const Bytes decoded = referenceUtf8(file);
        Imported expected(decoded, TextEncoding::Ansi);
        ASSERT_TRUE(imported.result.ok) << book.name;
        // Guards the test itself: if the slack were raised above what a book grows by, this would
        // fail instead of letting the case pass without moving any text.
        if (book.grows) {
            ASSERT_GT(expected.result.text.length, decoded.size() + kImportSlack) << book.name << " grows enough";
        }
        ASSERT_EQ(notationOf(imported.bytes()), notationOf(expected.bytes())) << book.name;
        const DocumentText& text = imported.result.text;
        for (uint32_t k = text.length; k < text.capacity; ++k)
            ASSERT_EQ(text.bytes[k], 0) << book.name << ": behind the text at " << k;
    }
}

TEST(Unicode, LongTextDecodesWhole)
{
    // Long enough to grow the output in steps; ASan sees a write past a
    // buffer.
    std::u32string text;
    for (int k = 0; k < 40000; ++k)
        text += U"Щ\t—\n";
    Imported imported(utf8Of(text), TextEncoding::Utf8);
    ASSERT_TRUE(imported.result.ok);
    // One line of the text: Щ, the TAB as four spaces, the dash, and a space for the LF, which is
    // a line end because the book has no CR LF pair. The dash does not end a sentence and the next
    // line is not indented, so the lines join.
    const Bytes expected = bytesOf("\xD9␣␣␣␣\x97␣");
    ASSERT_EQ(imported.result.text.length, 40000u * expected.size());
    for (uint32_t k = 0; k < imported.result.text.length; ++k)
        ASSERT_EQ(imported.result.text.bytes[k], expected[k % expected.size()]) << k;
}

// Decoded in pieces side by side, a book gives the one-thread text and
// counts: random bytes full of broken and whole sequences, surrogates and
// line ends, in every form, cut wherever the pieces fall.
TEST(Unicode, DecodedInPiecesAsInOne)
{
    // Whole and broken sequences are mixed on purpose. Put side by side they also form new ones:
    // the lone D0 followed by the lone 80 is a valid letter, and a piece boundary may fall between
    // the two.
    const Bytes fragments[] = {bytesOf("a"),          bytesOf("␣"),         bytesOf("⇥"),   bytesOf("¶"),
                               bytesOf("␊"),          bytesOf("␍"),         {0xD0, 0x96},   {0xD1, 0x8F},
                               {0xD0},                {0x80},               {0xBF, 0xBF},   {0xE2, 0x80, 0x94},
                               {0xE2, 0x80},          {0xF0, 0x9F, 0x98, 0x80}, {0xED, 0xA0, 0x80}, {0xC0, 0xAF},
                               {0xFF},                {0x00, 0xD8},         {0x00, 0xDC},   {0x3D, 0xD8, 0x00, 0xDE},
                               {0x04, 0x04},          {0xEF, 0xBB, 0xBF}};
    const UnicodeForm forms[] = {UnicodeForm::ByMark, UnicodeForm::Utf8, UnicodeForm::Utf16Le, UnicodeForm::Utf16Be};
    const ParallelSettings saved = gParallel;
    std::mt19937 random(20261222);
    for (int round = 0; round < 1500; ++round) {
        Bytes file;
        // Marks for the pieces to deal with at the start of a book. Rounds 0, 10, 20 and so on
        // begin with FF FE and meet the forms ByMark and Utf16Le; rounds 5, 15, 25 and so on begin
        // with EF BB BF and meet Utf8 and Utf16Be, where for Utf16Be it is no mark.
        if (round % 5 == 0)
            file = round % 10 == 0 ? Bytes{0xFF, 0xFE} : Bytes{0xEF, 0xBB, 0xBF};
        const int count = int(random() % 80);
        for (int k = 0; k < count; ++k) {
            const Bytes& piece = fragments[random() % (sizeof fragments / sizeof fragments[0])];
            file.insert(file.end(), piece.begin(), piece.end());
        }
        const UnicodeForm form = forms[round % 4];
        // The one-thread result is made first, as the measure for the rest of the round. The zero
        // lets even books as short as these be cut into pieces.
        gParallel = {1, 0};
        std::vector<uint8_t> one(file.size() + 1, 0xEE);
        const DecodedText single = decodeUnicode(file.data(), uint32_t(file.size()), form, one.data());
        const Bytes imported = Imported(file, TextEncoding::Utf8, form).bytes();
        for (unsigned threads : {2u, 3u, 7u}) {
            gParallel = {threads, 0};
            std::vector<uint8_t> out(file.size() + 1, 0xEE);
            const DecodedText pieces = decodeUnicode(file.data(), uint32_t(file.size()), form, out.data());
            ASSERT_EQ(pieces.length, single.length) << threads << " threads: " << notationOf(file);
            // Only the text itself is compared; what lies between its end and the guard byte is
            // left to the decoder.
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + pieces.length, one.begin())) << notationOf(file);
            ASSERT_EQ(pieces.tabs, single.tabs);
            ASSERT_EQ(pieces.lineFeeds, single.lineFeeds);
            ASSERT_EQ(pieces.carriageReturns, single.carriageReturns);
            ASSERT_EQ(out[file.size()], 0xEE) << "written past the book's size";
            Imported again(file, TextEncoding::Utf8, form);
            ASSERT_EQ(notationOf(again.bytes()), notationOf(imported)) << threads << " threads: " << notationOf(file);
            for (uint32_t k = again.result.text.length; k < again.result.text.capacity; ++k)
                ASSERT_EQ(again.result.text.bytes[k], 0) << "behind the text, at " << k;
        }
        // The one-thread result put in the shape expectSame takes, so that the layouts and the
        // vector setting can be crossed with the thread counts as well.
        const Decoding expected = {"one thread", Bytes(one.begin(), one.begin() + single.length), single};
        for (unsigned threads : {1u, 2u, 3u, 7u}) {
            gParallel = {threads, 0};
            for (const Decoding& way : decodeEveryWay(file, form))
                expectSame(way, expected, file);
        }
        // expectSame records a failure without stopping, so the loop ends itself after the first
        // bad book. The setting is then still put back below.
        if (HasFailure())
            break;
    }
    gParallel = saved;
}

// On one thread each block read is decoded at once, the end of one held
// back for the next: read in blocks of many small sizes, a book of broken
// and whole sequences gives the text it gives when read whole and decoded
// in pieces, with nothing but zeros behind the text.
TEST(Unicode, DecodedBlockByBlockAsAllAtOnce)
{
    const Bytes fragments[] = {bytesOf("a"),          bytesOf("␣"),         bytesOf("⇥"),   bytesOf("¶"),
                               bytesOf("␊"),          bytesOf("␍"),         {0xD0, 0x96},   {0xD1, 0x8F},
                               {0xD0},                {0x80},               {0xBF, 0xBF},   {0xE2, 0x80, 0x94},
                               {0xE2, 0x80},          {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98}, {0xED, 0xA0, 0x80},
                               {0xC0, 0xAF},          {0xFF},               {0x00, 0xD8},   {0x00, 0xDC},
                               {0x3D, 0xD8, 0x00, 0xDE}, {0x04, 0x04},      {0x80, 0x80, 0x80, 0x80}, {0xEF, 0xBB, 0xBF}};
    const UnicodeForm forms[] = {UnicodeForm::ByMark, UnicodeForm::Utf8, UnicodeForm::Utf16Le, UnicodeForm::Utf16Be};
    const ParallelSettings saved = gParallel;
    gParallel = {1, 0};
    std::mt19937 random(20270103);
    for (int round = 0; round < 800; ++round) {
        Bytes file;
        if (round % 5 == 0)
            file = round % 10 == 0 ? Bytes{0xFF, 0xFE} : Bytes{0xEF, 0xBB, 0xBF};
        // Each fragment has at least one byte, so a book has 20 or more and needs a second read at
        // the smaller block sizes.
        const int count = 20 + int(random() % 100);
        for (int k = 0; k < count; ++k) {
            const Bytes& piece = fragments[random() % (sizeof fragments / sizeof fragments[0])];
            file.insert(file.end(), piece.begin(), piece.end());
        }
        const UnicodeForm form = forms[round % 4];
        // On three threads the book is read whole and decoded in its pieces.
        gParallel = {3, 0};
        const Bytes wanted = Imported(file, TextEncoding::Utf8, form).bytes();
        // Back to one thread, the case under test, in which the block size decides where the
        // decoding is interrupted.
        gParallel = {1, 0};
            // The odd sizes end a block in the middle of a UTF-16 unit, and the various remainders
            // cut UTF-8 sequences after different numbers of bytes.
            for (uint32_t block : {16u, 17u, 18u, 19u, 21u, 32u, 45u}) {
            gImportBlock = block;
            Imported imported(file, TextEncoding::Utf8, form);
            // Put back before the first check, because an ASSERT that fails leaves the test at
            // once and would otherwise leave the small block to later tests.
            gImportBlock = kReadBlock;
            ASSERT_TRUE(imported.result.ok);
            ASSERT_EQ(notationOf(imported.bytes()), notationOf(wanted)) << "blocks of " << block << ": "
                                                                         << notationOf(file);
            for (uint32_t k = imported.result.text.length; k < imported.result.text.capacity; ++k)
                ASSERT_EQ(imported.result.text.bytes[k], 0) << "behind the text, at " << k;
        }
    }
    gParallel = saved;
}

// Russian text in UTF-8 with every kind of sequence put at every place of
// a 16-byte block and the blocks around it, decoded every way on 1, 2, 3
// and 7 threads, as the plain decoder does.
TEST(Unicode, EverySequenceAtEveryPlaceOfABlock)
{
    const Bytes probes[] = {
        {0xD0, 0x96},       {0xD1, 0x8F},       {0xD0, 0x81},       {0xD1, 0x91},       {0xD0, 0x80},
        {0xD1, 0x90},       {0xD0, 0xBF},       {0xD1, 0x80},       {0xD2, 0x90},       {0xC2, 0xAB},
        {0xC2, 0xA0},       {0xC2, 0x80},       {0xDF, 0xBF},       {0xD0},             {0xD0, 0x41},
        {0xD0, 0xD0, 0x90}, {0x80},             {0xBF, 0x80},       {0xC0, 0xAF},       {0xC1, 0xBF},
        {0xE2, 0x80, 0x94}, {0xE2, 0x80},       {0xED, 0xA0, 0x80}, {0xF0, 0x9F, 0x98, 0x80}, {0xF5},
        {0xFF},             {0x09},             {0x0D, 0x0A},       {0x0A},             {0x0D},
        {0x00},             {0x7F},             {0xD0, 0x09},       {0xEF, 0xBB, 0xBF},
    };
    // "Жили были." and CR LF, then ASCII: a lead byte falls on every place.
    const Bytes russian{0xD0, 0x96, 0xD0, 0xB8, 0xD0, 0xBB, 0xD0, 0xB8, ' ',  0xD0, 0xB1, 0xD1, 0x8B,
                        0xD0, 0xBB, 0xD0, 0xB8, '.',  0x0D, 0x0A, 0xD1, 0x91, 0xD0, 0x81, 'a',  0x09};
    Bytes filler;
    // One copy has 26 bytes, so three are laid down, 78 in all. The lead-in below reaches at most
    // byte 49, with start 1 and 48 bytes before the probe.
    while (filler.size() < 64)
        filler.insert(filler.end(), russian.begin(), russian.end());
    filler.insert(filler.end(), 40, 'x');
    const ParallelSettings saved = gParallel;
    for (const Bytes& probe : probes) {
        for (size_t before = 0; before <= 48; ++before) {
            // Start 1 begins in the middle of the first letter. The book then opens with a stray
            // continuation byte, and each lead byte moves by one place within the block.
            for (const size_t start : {size_t(0), size_t(1)}) {
                Bytes file(filler.begin() + start, filler.begin() + start + before);
                file.insert(file.end(), probe.begin(), probe.end());
                // These 40 bytes are one whole copy and 14 bytes of the next, the last of them a
                // lone lead byte D0. The second probe therefore follows a letter cut short, or
                // completes it when it starts with a continuation byte, and it also ends the book.
                file.insert(file.end(), filler.begin(), filler.begin() + 40);
                file.insert(file.end(), probe.begin(), probe.end());
                const Bytes expected = referenceUtf8(file);
                auto count = [&](uint8_t b) { return uint32_t(std::count(expected.begin(), expected.end(), b)); };
                // Text and counts both come from the plain decoder, so expectSame checks the
                // engine's counts against an outside source too.
                const Decoding reference = {"the plain decoder", expected,
                                            {uint32_t(expected.size()), count(0x09), count(0x0A), count(0x0D)}};
                for (unsigned threads : {1u, 2u, 3u, 7u}) {
                    gParallel = {threads, 0};
                    for (const Decoding& way : decodeEveryWay(file, UnicodeForm::Utf8))
                        expectSame(way, reference, file);
                }
                // Stops at the first bad place, since a single mistake in a block would otherwise
                // be reported for hundreds of books.
                ASSERT_FALSE(HasFailure()) << "probe " << notationOf(probe) << " after " << before;
            }
        }
    }
    gParallel = saved;
}

// UTF-16 with every kind of unit put at every place of a block and the
// blocks around it, in both byte orders, decoded every way on 1, 2, 3 and 7
// threads, as the plain decoder does.
TEST(Unicode, EveryUtf16UnitAtEveryPlaceOfABlock)
{
    const std::vector<uint16_t> probes[] = {
        {0x0416}, {0x044F}, {0x0410}, {0x0401}, {0x0451}, {0x0400}, {0x040F}, {0x0450}, {0x045F}, {0x0460},
        {0x0490}, {0x00AB}, {0x00A0}, {0x0080}, {0x007F}, {0x0000}, {0x0009}, {0x000D, 0x000A}, {0x000A},
        {0x2014}, {0xD83D, 0xDE00}, {0xD800}, {0xDC00}, {0xDBFF, 0x0041}, {0xFFFE}, {0xFEFF}, {0x8041},
    };
    // "Жили были." and CR LF, a TAB and ASCII.
    const std::vector<uint16_t> russian = {0x0416, 0x0438, 0x043B, 0x0438, ' ', 0x0431, 0x044B, 0x043B,
                                           0x0438, '.', 0x000D, 0x000A, 0x0451, 0x0401, 'a', 0x0009};
    std::vector<uint16_t> filler;
    // One copy has 16 units, so the filler ends up with 48, more than the 24 before the probe and
    // the 20 behind it need.
    while (filler.size() < 40)
        filler.insert(filler.end(), russian.begin(), russian.end());
    const ParallelSettings saved = gParallel;
    for (const bool bigEndian : {false, true}) {
        for (const std::vector<uint16_t>& probe : probes) {
            for (size_t before = 0; before <= 24; ++before) {
                std::vector<uint16_t> units(filler.begin(), filler.begin() + before);
                units.insert(units.end(), probe.begin(), probe.end());
                units.insert(units.end(), filler.begin(), filler.begin() + 20);
                units.insert(units.end(), probe.begin(), probe.end());
                Bytes file;
                for (const uint16_t unit : units) {
                    file.push_back(uint8_t(bigEndian ? unit >> 8 : unit));
                    file.push_back(uint8_t(bigEndian ? unit : unit >> 8));
                }
                // And once with an odd byte at the end.
                for (const bool odd : {false, true}) {
                    // The byte is added to the same book, so the even length has to be tried
                    // first. The plain decoder turns the leftover byte into one more '?'.
                    if (odd)
                        file.push_back(0x04);
                    // A book that starts with the mark of its byte order loses it.
                    const Bytes unmarked(file.begin() + (units.front() == 0xFEFF ? 2 : 0), file.end());
                    // The plain decoder keeps marks, so the mark was cut off above. That applies
                    // only when the probe FEFF comes first with nothing before it; FFFE in that
                    // place is the mark of the other order and stays in the text as a character.
                    const Bytes expected = referenceUtf16(unmarked, bigEndian);
                    auto count = [&](uint8_t b) { return uint32_t(std::count(expected.begin(), expected.end(), b)); };
                    const Decoding reference = {"the plain decoder", expected,
                                                {uint32_t(expected.size()), count(0x09), count(0x0A), count(0x0D)}};
                    for (unsigned threads : {1u, 2u, 3u, 7u}) {
                        gParallel = {threads, 0};
                        for (const Decoding& way :
                             decodeEveryWay(file, bigEndian ? UnicodeForm::Utf16Be : UnicodeForm::Utf16Le))
                            expectSame(way, reference, file);
                    }
                    ASSERT_FALSE(HasFailure()) << "unit " << std::hex << probe.front() << " after " << std::dec << before;
                }
            }
        }
    }
    // The tests that run later in the same process get back the setting they would have had.
    gParallel = saved;
}

} // namespace
