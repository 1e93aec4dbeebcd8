/*
 * Checks that detectEncoding names the encoding of texts whose encoding is known, and that
 * importing a text as detected gives the same result as its Windows-1251 form. Short samples are
 * byte literals; longer ones come from embedded files, which are decoded to code points, cut or
 * repeated, and written out again by encoded() in the form under test. Further tests fix the
 * layout of the blocks that detection samples and the names of the encodings. Most comparisons are
 * made on those names, so that a failure prints words and not enum numbers.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/encoding_detect.h"
#include "tests/support/embedded_files.h"

namespace {

// "Съешь же ещё этих мягких французских булок, да выпей чаю." in each encoding.
const std::string kCp1251("\xD1\xFA\xE5\xF8\xFC\x20\xE6\xE5\x20\xE5\xF9\xB8\x20\xFD\xF2\xE8\xF5\x20\xEC\xFF\xE3\xEA\xE8\xF5\x20\xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5\x20\xE1\xF3\xEB\xEE\xEA\x2C\x20\xE4\xE0\x20\xE2\xFB\xEF\xE5\xE9\x20\xF7\xE0\xFE\x2E", 57);
const std::string kCp866("\x91\xEA\xA5\xE8\xEC\x20\xA6\xA5\x20\xA5\xE9\xF1\x20\xED\xE2\xA8\xE5\x20\xAC\xEF\xA3\xAA\xA8\xE5\x20\xE4\xE0\xA0\xAD\xE6\xE3\xA7\xE1\xAA\xA8\xE5\x20\xA1\xE3\xAB\xAE\xAA\x2C\x20\xA4\xA0\x20\xA2\xEB\xAF\xA5\xA9\x20\xE7\xA0\xEE\x2E", 57);
const std::string kKoi8r("\xF3\xDF\xC5\xDB\xD8\x20\xD6\xC5\x20\xC5\xDD\xA3\x20\xDC\xD4\xC9\xC8\x20\xCD\xD1\xC7\xCB\xC9\xC8\x20\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8\x20\xC2\xD5\xCC\xCF\xCB\x2C\x20\xC4\xC1\x20\xD7\xD9\xD0\xC5\xCA\x20\xDE\xC1\xC0\x2E", 57);
// The sentence has 57 characters: 46 Cyrillic letters of two bytes and 11 spaces and signs of one,
// which makes 103 bytes.
const std::string kUtf8("\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C\x20\xD0\xB6\xD0\xB5\x20\xD0\xB5\xD1\x89\xD1\x91\x20\xD1\x8D\xD1\x82\xD0\xB8\xD1\x85\x20\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85\x20\xD1\x84\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7\xD1\x81\xD0\xBA\xD0\xB8\xD1\x85\x20\xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA\x2C\x20\xD0\xB4\xD0\xB0\x20\xD0\xB2\xD1\x8B\xD0\xBF\xD0\xB5\xD0\xB9\x20\xD1\x87\xD0\xB0\xD1\x8E\x2E", 103);
// The explicit length is needed here and in the big-endian copy: each space holds a zero byte, and
// a string built from the pointer alone would end at the first one.
const std::string kUtf16le("\x21\x04\x4A\x04\x35\x04\x48\x04\x4C\x04\x20\x00\x36\x04\x35\x04\x20\x00\x35\x04\x49\x04\x51\x04\x20\x00\x4D\x04\x42\x04\x38\x04\x45\x04\x20\x00\x3C\x04\x4F\x04\x33\x04\x3A\x04\x38\x04\x45\x04\x20\x00\x44\x04\x40\x04\x30\x04\x3D\x04\x46\x04\x43\x04\x37\x04\x41\x04\x3A\x04\x38\x04\x45\x04\x20\x00\x31\x04\x43\x04\x3B\x04\x3E\x04\x3A\x04\x2C\x00\x20\x00\x34\x04\x30\x04\x20\x00\x32\x04\x4B\x04\x3F\x04\x35\x04\x39\x04\x20\x00\x47\x04\x30\x04\x4E\x04\x2E\x00", 114);
const std::string kUtf16be("\x04\x21\x04\x4A\x04\x35\x04\x48\x04\x4C\x00\x20\x04\x36\x04\x35\x00\x20\x04\x35\x04\x49\x04\x51\x00\x20\x04\x4D\x04\x42\x04\x38\x04\x45\x00\x20\x04\x3C\x04\x4F\x04\x33\x04\x3A\x04\x38\x04\x45\x00\x20\x04\x44\x04\x40\x04\x30\x04\x3D\x04\x46\x04\x43\x04\x37\x04\x41\x04\x3A\x04\x38\x04\x45\x00\x20\x04\x31\x04\x43\x04\x3B\x04\x3E\x04\x3A\x00\x2C\x00\x20\x04\x34\x04\x30\x00\x20\x04\x32\x04\x4B\x04\x3F\x04\x35\x04\x39\x00\x20\x04\x47\x04\x30\x04\x4E\x00\x2E", 114);

DetectedEncoding detect(const std::string& bytes)
{
    return detectEncoding(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The line end follows every copy, the last included. UTF-16 text needs a line end of two whole
// units: the default CR LF would be read in little-endian order as the single character U+0A0D.
std::string times(const std::string& text, size_t count, const std::string& lineEnd = "\r\n")
{
    std::string out;
    for (size_t k = 0; k < count; ++k)
        out += text + lineEnd;
    return out;
}

std::string randomBytes(size_t count)
{
    // The fixed seed gives the same bytes on every run, so the expected answer cannot change from
    // one run to the next.
    std::mt19937 random(7);
    std::string out;
    for (size_t k = 0; k < count; ++k)
        out += char(random() & 0xFF);
    return out;
}

// Built with a length because of the zero bytes; without it the big-endian line end would be an
// empty string.
const std::string kCrLf16le("\r\0\n\0", 4);
const std::string kCrLf16be("\0\r\0\n", 4);

// Correct for ASCII only, where the high byte of every unit is zero.
std::string utf16leOf(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const std::string kEnglish = "The morning was clear and cold, and she woke earlier than usual.";
// Latin-1: "Le matin était clair ; à déjeuner elle ne mangea presque rien, Müller."
const std::string kLatin1 = "Le matin \xE9tait clair ; \xE0 d\xE9jeuner elle ne mangea presque rien, M\xFCller.";

struct Case {
    const char* what;
    std::string bytes;
    DetectedEncoding expected;
};

TEST(EncodingDetect, FollowsTheRuleBranchByBranch)
{
    using E = DetectedEncoding;
    // The sentence has 64 characters, 66 with CR LF, so the preface is 330,000 bytes, an even
    // number. The row that adds a single "." relies on this to shift what follows to an odd
    // offset.
    const std::string preface = times(kEnglish, 5000); // 330 KB, more than the first 64 KB
    // A mark at the start decides even when the bytes after it do not fit, as in the UTF-8 mark
    // before 1251 bytes. For 866 and KOI8-R the number of letters counts: 14 are too few and leave
    // Ansi, while the 46 of one sample sentence are enough. Some literals are split after a hex
    // escape because letters such as "abc" would otherwise be read as more digits of it.
    const Case cases[] = {
        {"empty", "", E::Ansi},
        {"UTF-8 mark, then ASCII", "\xEF\xBB\xBF" "abc", E::Utf8},
        {"UTF-8 mark, then 1251 bytes", "\xEF\xBB\xBF" + kCp1251, E::Utf8},
        {"UTF-16 LE mark", "\xFF\xFE" "a", E::Utf16le},
        {"UTF-16 BE mark", std::string("\xFE\xFF\x00" "a", 4), E::Utf16be},
        {"UTF-8 with multi-byte sequences", times(kUtf8, 3), E::Utf8},
        {"UTF-8 cut at the end of the file", kUtf8 + "\xD0", E::Utf8},
        {"ASCII only, so also UTF-8 without multi-byte", times(kEnglish, 3), E::Ansi},
        {"UTF-8 with an encoded surrogate is no UTF-8", kUtf8 + "\xED\xA0\x80", E::Ansi},
        {"UTF-8 with an overlong form is no UTF-8", kUtf8 + "\xC0\xAF", E::Ansi},
        {"UTF-16 LE without a mark", times(kUtf16le, 3, kCrLf16le), E::Utf16le},
        {"UTF-16 BE without a mark", times(kUtf16be, 3, kCrLf16be), E::Utf16be},
        {"English in UTF-16 LE without a mark", utf16leOf(kEnglish), E::Utf16le},
        {"Windows-1251", times(kCp1251, 2), E::Ansi},
        {"866", times(kCp866, 2), E::Ascii},
        {"KOI8-R", times(kKoi8r, 2), E::Koi8r},
        {"one sentence of 866", kCp866, E::Ascii},
        {"one sentence of KOI8-R", kKoi8r, E::Koi8r},
        {"too few letters of KOI8-R", "\xDA\xC9\xCD\xC1 \xD0\xD2\xC9\xDB\xCC\xC1 \xD2\xC1\xCE\xCF.", E::Ansi},
        {"too few letters of 866", "\x87\xA8\xAC\xA0 \xAF\xE0\xA8\xE8\xAB\xA0 \xE0\xA0\xAD\xAE.", E::Ansi},
        {"long English preface, then KOI8-R", preface + times(kKoi8r, 3000), E::Koi8r},
        {"long English preface, then 866", preface + times(kCp866, 3000), E::Ascii},
        // An odd preface puts every two-byte sequence at an odd offset, so
        // each of the even sample blocks starts and ends inside one.
        {"long English preface, then UTF-8 cut at every block's edge", preface + "." + times(kUtf8, 3000), E::Utf8},
        {"long English preface, then UTF-16 LE", utf16leOf(preface) + times(kUtf16le, 3000, kCrLf16le), E::Utf16le},
        {"English", times(kEnglish, 20), E::Ansi},
        {"Latin-1 with accents", times(kLatin1, 20), E::Ansi},
        {"random bytes", randomBytes(70000), E::Ansi},
        {"zeros", std::string(5000, '\0'), E::Ansi},
        // Percent signs in LE are box lines in BE: nothing tells the order.
        {"percent signs or box lines", times(std::string("%\0", 2), 300, ""), E::Ansi},
        // A space and a letter read in BE as punctuation or a superscript.
        {"English letters spaced out", times(" s p a c e d", 60, ""), E::Ansi},
        // Every pair of these reads as a sign in both orders.
        {"ASCII made of # and %", times("#%", 300, "") + "\r\n", E::Ansi},
    };
    // Wrapping the expected name in std::string makes this compare characters; two plain char
    // pointers would be compared by address.
    for (const Case& c : cases)
        EXPECT_EQ(detectedEncodingName(detect(c.bytes)), std::string(detectedEncodingName(c.expected))) << c.what;
}

TEST(EncodingDetect, SamplesTheHeadAndEvenBlocksUpToTheEnd)
{
    SampleBlock blocks[kMaxSampleBlocks];
    EXPECT_EQ(detectionSample(0, blocks), 0u);
    ASSERT_EQ(detectionSample(128 * 1024, blocks), 1u);
    EXPECT_EQ(blocks[0].offset, 0u);
    EXPECT_EQ(blocks[0].length, 128u * 1024);

    // An odd size, so the last byte has no partner: blocks that start at even offsets may end at
    // size - 1 and leave it out.
    const uint64_t size = 50'000'001;
    // Stops the test on a wrong count, since the checks below read blocks 0 to 16 and would
    // otherwise look at entries that were not filled.
    ASSERT_EQ(detectionSample(size, blocks), 17u);
    EXPECT_EQ(blocks[0].offset, 0u);
    EXPECT_EQ(blocks[0].length, 64u * 1024);
    // An even start keeps the two bytes of a UTF-16 unit together. The blocks must also be in
    // ascending order, not overlap, and stay within the text.
    for (size_t k = 1; k < 17; ++k) {
        EXPECT_EQ(blocks[k].offset % 2, 0u) << k;
        EXPECT_GE(blocks[k].offset, blocks[k - 1].offset + blocks[k - 1].length) << k;
        EXPECT_LE(blocks[k].offset + blocks[k].length, size) << k;
    }
    EXPECT_GE(blocks[16].offset + blocks[16].length, size - 1); // reaches the end but for an odd last byte
    // The last block must be close to a full 4096 bytes and not a scrap left over at the end.
    EXPECT_GE(blocks[16].length, 4094u);
}

TEST(EncodingDetect, NamesAreTheDriversWords)
{
    using E = DetectedEncoding;
    const std::pair<E, const char*> names[] = {{E::Ansi, "ansi"},   {E::Ascii, "ascii"},     {E::Koi8r, "koi8r"},
                                               {E::Utf8, "utf8"},   {E::Utf16le, "utf16le"}, {E::Utf16be, "utf16be"}};
    for (const auto& [encoding, name] : names)
        EXPECT_STREQ(detectedEncodingName(encoding), name);
}

// Found, then imported as found: every reading of the book gives the text
// of the Windows-1251 one, a mark at the start dropped.
TEST(EncodingDetect, ImportsAsFoundGiveTheWindows1251Text)
{
    auto imported = [](const std::string& bytes, ImportEncoding how) {
        ImportResult result = importText(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                         how.encoding, how.form);
        // The copy has to be made before releaseDocumentText, because the result's bytes are not
        // to be read after it.
        std::string text(reinterpret_cast<const char*>(result.text.bytes), result.text.length);
        releaseDocumentText(result.text);
        return text;
    };
    // The reference goes through importText as well, so whatever the import does to the text
    // applies to both sides of the comparison.
    const std::string expected = imported(times(kCp1251, 40), {TextEncoding::Ansi, UnicodeForm::ByMark});
    // The UTF-8 book with a mark ends its lines in LF alone, the others in CR LF, and all must
    // come out the same; line ends therefore have to be made alike by the import.
    const std::string books[] = {
        times(kCp1251, 40),
        times(kCp866, 40),
        times(kKoi8r, 40),
        times(kUtf8, 40),
        "\xEF\xBB\xBF" + times(kUtf8, 40, "\n"),
        times(kUtf16le, 40, kCrLf16le),
        std::string("\xFF\xFE") + times(kUtf16le, 40, kCrLf16le),
        times(kUtf16be, 40, kCrLf16be),
        std::string("\xFE\xFF") + times(kUtf16be, 40, kCrLf16be),
    };
    for (const std::string& book : books) {
        const DetectedEncoding found = detect(book);
        // Adds the detected name to a failure message, which otherwise would not tell which book
        // was being read.
        SCOPED_TRACE(detectedEncodingName(found));
        EXPECT_EQ(imported(book, importEncodingOf(found)), expected);
    }
}

using Text = std::u32string;

Text fromUtf16(const std::string& bytes, bool bigEndian)
{
    Text out;
    // Writing the test as k + 1 < size drops an odd last byte and also holds for empty input,
    // where size - 1 would wrap. Each unit becomes one element and surrogates are not joined, so
    // encoded() can write the same units back.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const uint8_t first = uint8_t(bytes[k]), second = uint8_t(bytes[k + 1]);
        out += char32_t(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return out;
}

// The samples' sources are UTF-8 with LF, turned into CR LF as the table's script does.
Text fromUtf8WithCrLf(const std::string& bytes)
{
    Text out;
    for (size_t k = 0; k < bytes.size();) {
        const uint8_t lead = uint8_t(bytes[k]);
        // Expects well-formed UTF-8, as the bytes after the lead are not checked. For D0 A1 the
        // length is 2, the mask 7F >> 2 = 1F leaves 10, and 10 << 6 | 21 gives U+0421, the letter
        // С.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int m = 1; m < length; ++m)
            cp = cp << 6 | (uint8_t(bytes[k + m]) & 0x3F);
        // A CR is put before every LF without looking at what precedes it, so the source must not
        // already hold CR LF.
        if (cp == '\n')
            out += U'\r';
        out += char32_t(cp);
        k += length;
    }
    return out;
}

// Kept apart from DetectedEncoding because it says how a sample is written, not what is answered:
// Cp1251 and Latin1 are two forms that are both expected to be found as Ansi.
enum class Form { Cp1251, Cp866, Koi8r, Utf8, Latin1, Utf16le, Utf16be };

std::string encoded(const Text& text, Form form)
{
    uint8_t fromCp1251[256] = {};
    const uint8_t* table = form == Form::Cp866 ? kCp866ToCp1251 : form == Form::Koi8r ? kKoi8rToCp1251 : nullptr;
    // Turns the table round to go from Windows-1251 back to the old code page: 866 maps 80 to C0,
    // so entry C0 becomes 80. For the other forms table is null and the loop does not run.
    for (uint32_t b = 0; table && b < 256; ++b)
        fromCp1251[table[b]] = uint8_t(b);
    std::string out;
    for (char32_t c : text) {
        switch (form) {
        case Form::Utf8:
            appendUtf8(out, c);
            break;
        // Keeps only the low byte, so the text may hold nothing above U+00FF.
        case Form::Latin1:
            out += char(c);
            break;
        // Writes exactly one unit per character, which is right up to U+FFFF; the elements made by
        // fromUtf16 never exceed that.
        case Form::Utf16le:
            out += char(c & 0xFF);
            out += char(c >> 8);
            break;
        case Form::Utf16be:
            out += char(c >> 8);
            out += char(c & 0xFF);
            break;
        default: { // 866 and KOI8-R lack the dash: old books there write a hyphen
            // Neither table yields 97, the dash's byte in Windows-1251, so its reversed entry is
            // zero and an unreplaced dash would put a zero byte into the sample.
            const uint8_t b = cp1251ByteOf(table && c == U'\u2014' ? U'-' : c);
            out += char(table ? fromCp1251[b] : b);
        }
        }
    }
    return out;
}

// Twenty pieces of `size` characters spread evenly from the start to the end.
std::vector<Text> extracts(const Text& text, size_t size)
{
    std::vector<Text> out;
    // The text must be at least `size` long, or this unsigned subtraction wraps. With 2248
    // characters and pieces of 200, the step is 2048 / 19 = 107, and the last piece starts at 2033
    // and ends at 2233, inside the text. Pieces overlap when the step is smaller than their size.
    const size_t step = (text.size() - size) / 19;
    for (size_t k = 0; k < 20; ++k)
        out.push_back(text.substr(k * step, size));
    return out;
}

Text repeated(const Text& text, size_t count)
{
    Text out;
    for (size_t k = 0; k < count; ++k)
        out += text;
    return out;
}

// A user's manual: its tables drawn in box lines, arrows, check marks, €, №
// and math signs among the Russian; a third of it is such signs.
TEST(EncodingDetect, FindsUtf16WithoutAMarkWhateverSignsTheBookHolds)
{
    const std::string le = embeddedFile("manual-utf16le.txt"), be = embeddedFile("manual-utf16be.txt");
    EXPECT_EQ(detectedEncodingName(detect(le)), std::string("utf16le"));
    EXPECT_EQ(detectedEncodingName(detect(be)), std::string("utf16be"));
    const Text manual = fromUtf16(le, false);
    // Guards the longest extracts below, which need a text of at least 20480 characters.
    ASSERT_GT(manual.size(), 20480u);
    // Shows that both files hold the same text, so one decoded copy can serve for both byte
    // orders.
    ASSERT_EQ(fromUtf16(be, true), manual);

    // Five copies come to more than 200,000 bytes in UTF-16, beyond the 128 KB that the sampling
    // test above expects to be taken in one block. The English preface makes detection find its
    // evidence far from the start.
    std::vector<std::pair<std::string, Text>> samples = {
        {"five times over, read in blocks", repeated(manual, 5)},
        {"after 300 KB of English", repeated(fromUtf8WithCrLf(embeddedFile("english.txt")), 300) + manual},
    };
    for (size_t size : {20480, 2048, 200}) {
        const std::vector<Text> pieces = extracts(manual, size);
        for (size_t k = 0; k < pieces.size(); ++k)
            samples.push_back({std::to_string(size) + " characters, extract " + std::to_string(k), pieces[k]});
    }
    // encoded() adds no mark of its own, and every sample is tried in both byte orders, so an
    // answer that leans towards one order would fail half the checks.
    for (const auto& [what, text] : samples) {
        EXPECT_EQ(detectedEncodingName(detect(encoded(text, Form::Utf16le))), std::string("utf16le")) << what;
        EXPECT_EQ(detectedEncodingName(detect(encoded(text, Form::Utf16be))), std::string("utf16be")) << what;
    }
}

// The single-byte, UTF-8 and ASCII samples beside it keep their answers,
// the manual's signs in UTF-8 among them.
TEST(EncodingDetect, NoOtherSampleIsTakenForUtf16)
{
    using E = DetectedEncoding;
    const Text prose = fromUtf8WithCrLf(embeddedFile("prose.txt"));
    const Text english = fromUtf8WithCrLf(embeddedFile("english.txt"));
    const Text latin = fromUtf8WithCrLf(embeddedFile("latin1.txt"));
    const Text manual = fromUtf16(embeddedFile("manual-utf16le.txt"), false);
    // The rows refer to the four texts above and do not copy them, so those must stay alive as
    // long as the rows are used.
    const struct {
        const char* what;
        const Text& text;
        Form form;
        E expected;
    } rows[] = {
        {"prose in Windows-1251", prose, Form::Cp1251, E::Ansi},
        {"prose in 866", prose, Form::Cp866, E::Ascii},
        {"prose in KOI8-R", prose, Form::Koi8r, E::Koi8r},
        {"prose in UTF-8", prose, Form::Utf8, E::Utf8},
        {"manual in UTF-8", manual, Form::Utf8, E::Utf8},
        {"English", english, Form::Cp1251, E::Ansi},
        {"Latin-1", latin, Form::Latin1, E::Ansi},
    };
    for (const auto& row : rows) {
        std::vector<std::pair<std::string, Text>> samples = {{"whole", row.text}, {"repeated", repeated(row.text, 50)}};
        // A text no longer than the piece is skipped, which also keeps the subtraction in
        // extracts() from wrapping. Pieces of 200 characters must get the same answer as the whole
        // text.
        for (size_t size : {2048, 200})
            if (row.text.size() > size)
                for (const Text& piece : extracts(row.text, size))
                    samples.push_back({std::to_string(size) + " characters", piece});
        for (const auto& [what, text] : samples)
            EXPECT_EQ(detectedEncodingName(detect(encoded(text, row.form))), std::string(detectedEncodingName(row.expected)))
                << row.what << ", " << what;
    }
}

} // namespace
