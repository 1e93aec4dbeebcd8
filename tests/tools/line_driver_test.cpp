/*
 * Runs the line driver in-process on files written for each case and checks its status and both
 * output streams. Encodings are mostly tested by comparison: a Windows-1251 copy of a book is laid
 * out first, and other forms of the same text must print the same. Further tests cover detection,
 * refused arguments, threads, search and books inside zip archives. A refusal means status 2 with
 * nothing on the standard output and the reason on the error stream.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/parallel.h"
#include "engine/search.h"
#include "tests/support/notation.h"
#include "tests/support/zip_writer.h"
#include "tests/tools/driver_run.h"

namespace {

using zt::DriverRun;
using zt::run;
using zt::writeFile;

TEST(LineDriver, PrintsScreenLinesInUtf8WithParagraphMarks)
{
    // "Мир." in Windows-1251, then a line with a lone CR and LF.
    const std::string path = writeFile("lines.txt", bytesOf("\xCC\xE8\xF0.¶a␍b␊c¶¶d"));
    const DriverRun result = run({"--width", "1000", path});
    EXPECT_EQ(result.status, 0) << result.err;
    // The width of 1000 keeps the lines from wrapping. A lone CR or LF stays within its line and
    // is printed as a backslash and a letter, so it can't be taken for the end of a screen line.
    EXPECT_EQ(result.out, "\xD0\x9C\xD0\xB8\xD1\x80.\xC2\xB6\n"
                          "a\\rb\\nc\xC2\xB6\n"
                          "\xC2\xB6\n"
                          "d\n");
}

TEST(LineDriver, ConvertsTheChosenEncodingBeforeLayout)
{
    // "Я" in 866 and in KOI8-R both print as the Cyrillic capital Ya.
    const std::string dos = writeFile("dos.txt", Bytes{0x9F});
    const std::string koi = writeFile("koi.txt", Bytes{0xF1});
    EXPECT_EQ(run({"--encoding", "ascii", "--width", "100", dos}).out, "\xD0\xAF\n");
    EXPECT_EQ(run({"--encoding", "koi8r", "--width", "100", koi}).out, "\xD0\xAF\n");
    EXPECT_EQ(run({"--width", "100", koi}).out, "\xD1\x81\n"); // read as Windows-1251: с
}

TEST(LineDriver, Utf8ReadsUnicodeBooksAsTheirWindows1251Copy)
{
    // "Мир — да." and an indented line, in Windows-1251 with CR LF, and in
    // UTF-8 and UTF-16 with other line ends.
    const std::string ansi = writeFile("u_ansi.txt", bytesOf("\xCC\xE8\xF0␣\x97␣\xE4\xE0.¶␣\xCC¶"));
    const std::string utf8 = writeFile(
        "u_utf8.txt", bytesOf("\xEF\xBB\xBF\xD0\x9C\xD0\xB8\xD1\x80␣\xE2\x80\x94␣\xD0\xB4\xD0\xB0.␊␣\xD0\x9C␊"));
    // FF FE marks little-endian UTF-16, so 1C 04 is U+041C. The line ends are a lone CR here and a
    // lone LF in the UTF-8 copy, and both must act as the CR LF of the Windows-1251 book.
    const std::string utf16 = writeFile("u_utf16.txt", Bytes{0xFF, 0xFE, 0x1C, 0x04, 0x38, 0x04, 0x40, 0x04, 0x20, 0x00,
                                                             0x14, 0x20, 0x20, 0x00, 0x34, 0x04, 0x30, 0x04, 0x2E, 0x00,
                                                             0x0D, 0x00, 0x20, 0x00, 0x1C, 0x04, 0x0D, 0x00});
    // The empty string stands for no output option, which prints the lines themselves. Starts and
    // advances are compared too, because equal text could still hide a different layout.
    for (const std::string output : {"--starts", "--advances", "--count", ""}) {
        std::vector<std::string> args = {"--width", "40"};
        if (!output.empty())
            args.push_back(output);
        std::vector<std::string> ansiArgs = args;
        ansiArgs.push_back(ansi);
        const DriverRun expected = run(ansiArgs);
        ASSERT_EQ(expected.status, 0) << expected.err;
        for (const std::string& unicode : {utf8, utf16}) {
            std::vector<std::string> unicodeArgs = {"--encoding", "utf8"};
            unicodeArgs.insert(unicodeArgs.end(), args.begin(), args.end());
            unicodeArgs.push_back(unicode);
            const DriverRun result = run(unicodeArgs);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, expected.out) << output << " " << unicode;
        }
    }
    // The first line ends a paragraph, as an indented one follows. The line end that closes the
    // file has become a space, so the last line ends in a space without a paragraph mark.
    EXPECT_EQ(run({"--encoding", "utf8", "--width", "1000", utf8}).out,
              "\xD0\x9C\xD0\xB8\xD1\x80 \xE2\x80\x94 \xD0\xB4\xD0\xB0.\xC2\xB6\n"
              " \xD0\x9C \n");
}

// A book's text in the encodings the reader finds, each written from its
// own table here rather than from the engine's. '\n' is the line end given.
enum class Form { Cp1251, Cp866, Koi8r, Utf8, Utf16le, Utf16be };

// Takes ASCII and the Russian letters only: the arithmetic below has no branch for other
// characters. The mark is written for the Unicode forms alone; a code page ignores the request.
Bytes encodeBook(const std::u16string& text, Form form, const std::string& lineEnd, bool mark)
{
    // KOI8-R orders its small letters after the Latin alphabet: C0 to DF,
    // capitals 20 higher.
    const std::u16string koi8rOrder = u"юабцдефгхийклмнопярстужвьызшэщчъ";
    Bytes out;
    if (mark && form == Form::Utf8)
        out = {0xEF, 0xBB, 0xBF};
    if (mark && form == Form::Utf16le)
        out = {0xFF, 0xFE};
    if (mark && form == Form::Utf16be)
        out = {0xFE, 0xFF};
    std::u16string units;
    // Line ends are put in before encoding, so that in UTF-16 each of their characters takes two
    // bytes like the rest: CR LF becomes 0D 00 0A 00 in little-endian order.
    for (const char16_t c : text)
        units += c == u'\n' ? std::u16string(lineEnd.begin(), lineEnd.end()) : std::u16string(1, c);
    for (const char16_t c : units) {
        // Ё and ё lie outside the run from А to я, at 0x401 and 0x451, so they need their own test
        // here and their own bytes in each code page. For the other letters the small one is 0x20
        // above its capital.
        const bool capital = (c >= 0x410 && c < 0x430) || c == 0x401;
        const char16_t small = c == 0x401 ? char16_t(0x451) : capital ? char16_t(c + 0x20) : c;
        switch (form) {
        case Form::Cp1251:
            // The letters from А to я keep their order in Windows-1251, so one subtraction does:
            // я, 0x44F, becomes FF.
            out.push_back(c < 0x80 ? uint8_t(c) : small == 0x451 ? uint8_t(capital ? 0xA8 : 0xB8) : uint8_t(c - 0x410 + 0xC0));
            break;
        case Form::Cp866:
            // Code page 866 splits the small letters: п, 0x43F, becomes AF, but р, 0x440, starts
            // again at E0.
            if (c < 0x80)
                out.push_back(uint8_t(c));
            else if (small == 0x451)
                out.push_back(capital ? 0xF0 : 0xF1);
            else if (c < 0x440)
                out.push_back(uint8_t(c - 0x410 + 0x80));
            else
                out.push_back(uint8_t(c - 0x440 + 0xE0));
            break;
        case Form::Koi8r:
            if (c < 0x80)
                out.push_back(uint8_t(c));
            else if (small == 0x451)
                out.push_back(capital ? 0xB3 : 0xA3);
            else
                out.push_back(uint8_t(0xC0 + koi8rOrder.find(small) + (capital ? 0x20 : 0)));
            break;
        case Form::Utf8:
            if (c < 0x80) {
                out.push_back(uint8_t(c));
            } else {
                // Two bytes are enough for anything below 0x800: М, 0x41C, gives D0 from its upper
                // bits and 9C from its lower six.
                out.push_back(uint8_t(0xC0 | (c >> 6)));
                out.push_back(uint8_t(0x80 | (c & 0x3F)));
            }
            break;
        case Form::Utf16le:
            out.push_back(uint8_t(c & 0xFF));
            out.push_back(uint8_t(c >> 8));
            break;
        case Form::Utf16be:
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c & 0xFF));
            break;
        }
    }
    return out;
}

// Hard-wrapped lines, an indented paragraph and an empty line, in letters
// that all three code pages have; no line ends in a capital Е, which is the
// Windows-1251 ellipsis in 866.
const std::u16string kFoundBook = u"Мы шли вдоль берега реки, и ветер\n"
                                  u"гнал по воде мелкие волны.\n"
                                  u"  Вечером над лесом зажглись звёзды,\n"
                                  u"и в деревне за рекой лаяли собаки.\n"
                                  u"\n"
                                  u"Утром снова пошёл дождь - тихий, тёплый\n"
                                  u"и долгий; Ёлки стояли мокрые";

TEST(LineDriver, AutoFindsTheEncodingAndReadsTheBookAsItsWindows1251Copy)
{
    const std::string ansi = writeFile("found_ansi.txt", encodeBook(kFoundBook, Form::Cp1251, "\r\n", false));
    // The reference run names no encoding, so the book is read as Windows-1251 without any
    // detection that could affect the expected lines.
    const DriverRun expected = run({"--width", "160", ansi});
    ASSERT_EQ(expected.status, 0) << expected.err;
    // The line ends vary with the encoding, so that finding the encoding and joining the lines are
    // tested together. UTF-8 and both UTF-16 orders come with and without a byte order mark.
    const struct {
        const char* name;
        Form form;
        const char* lineEnd;
        bool mark;
        const char* word; // of --detect
    } cases[] = {
        {"found_cp1251.txt", Form::Cp1251, "\r\n", false, "ansi\n"},
        {"found_cp866.txt", Form::Cp866, "\r\n", false, "ascii\n"},
        {"found_koi8r.txt", Form::Koi8r, "\n", false, "koi8r\n"},
        {"found_utf8.txt", Form::Utf8, "\n", false, "utf8\n"},
        {"found_utf8_mark.txt", Form::Utf8, "\r\n", true, "utf8\n"},
        {"found_utf16le.txt", Form::Utf16le, "\r\n", false, "utf16le\n"},
        {"found_utf16le_mark.txt", Form::Utf16le, "\n", true, "utf16le\n"},
        {"found_utf16be.txt", Form::Utf16be, "\n", false, "utf16be\n"},
        {"found_utf16be_mark.txt", Form::Utf16be, "\r", true, "utf16be\n"},
    };
    for (const auto& c : cases) {
        const std::string path = writeFile(c.name, encodeBook(kFoundBook, c.form, c.lineEnd, c.mark));
        // The word is checked apart from the layout, which tells a wrong guess from a wrong
        // conversion when the test fails.
        EXPECT_EQ(run({"--detect", path}).out, c.word) << c.name;
        const DriverRun result = run({"--encoding", "auto", "--width", "160", path});
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(result.out, expected.out) << c.name;
    }
}

TEST(LineDriver, Utf8ReadsUtf16WithoutAMarkWhenTheDetectionFindsIt)
{
    const std::string ansi = writeFile("u16_ansi.txt", encodeBook(kFoundBook, Form::Cp1251, "\r\n", false));
    const DriverRun expected = run({"--width", "160", ansi});
    ASSERT_EQ(expected.status, 0) << expected.err;
    // Both byte orders are tried with no mark to tell them apart, so only the text itself can show
    // which one it is.
    for (const Form form : {Form::Utf16le, Form::Utf16be}) {
        const std::string path = writeFile("u16_markless.txt", encodeBook(kFoundBook, form, "\r\n", false));
        const DriverRun result = run({"--encoding", "utf8", "--width", "160", path});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expected.out) << (form == Form::Utf16le ? "LE" : "BE");
    }
    // A book found to be in a code page stays UTF-8 under utf8: "Мы шли" in
    // Windows-1251 is five malformed bytes.
    const std::string cp1251 = writeFile("u8_cp1251.txt", encodeBook(kFoundBook, Form::Cp1251, "\r\n", false));
    const DriverRun asUtf8 = run({"--encoding", "utf8", "--width", "100000", cp1251});
    // Each malformed byte prints as one question mark and the space stays, giving two, a space and
    // three. The very large width keeps a line break out of these six characters.
    EXPECT_EQ(asUtf8.out.substr(0, 6), "?? ???") << asUtf8.out;
}

TEST(LineDriver, StartsCountAndAdvances)
{
    const std::string path = writeFile("words.txt", bytesOf("a␣bb␣␣c␣dd¶¶x"));
    // Each character is 5 wide, so the first ten would need 50 of the 42 pixels, and dd moves to
    // the next line at offset 8. The paragraph ends take two bytes each, which puts the empty line
    // at 12 and x at 14.
    EXPECT_EQ(run({"--mono", "5", "--width", "42", "--starts", path}).out, "0\n8\n12\n14\n");
    EXPECT_EQ(run({"--mono", "5", "--width", "42", "--count", path}).out, "4\n");
    // The first line is justified to 42; the paragraph end, the empty line
    // and the last line keep their natural widths.
    EXPECT_EQ(run({"--mono", "5", "--width", "42", "--advances", path}).out,
              "7|5 9 5 5 8 5 5\n"
              "2|5 5\n"
              "-\n"
              "1|5\n");
}

TEST(LineDriver, ReadsAWidthsFile)
{
    std::string numbers;
    // One number for each of the 256 byte values, separated by spaces and in one place by a line
    // end, so both separators are read.
    for (int b = 0; b < 256; ++b)
        numbers += b == 'W' ? "50\n" : "5 ";
    const std::string widths = writeFile("widths", Bytes(numbers.begin(), numbers.end()));
    const std::string text = writeFile("aWb.txt", bytesOf("aWb"));
    // At 50, W is wider than the line of 30, so it gets a line of its own rather than being
    // dropped, and b follows on the third.
    EXPECT_EQ(run({"--widths", widths, "--width", "30", "--starts", text}).out, "0\n1\n2\n");
}

TEST(LineDriver, RefusesBadArgumentsAndUnreadableFilesWithStatus2)
{
    const std::string text = writeFile("ok.txt", bytesOf("abc"));
    const std::string shortWidths = writeFile("short_widths", Bytes{'5', ' ', '6'});
    // The short widths file holds two numbers where 256 are needed. The thread counts test both
    // sides of the allowed range as well as a word, and the last row, like the one ending in
    // --threads, has an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {text},                                               // no --width
        {"--width", "10"},                                    // no FILE
        {"--width", "ten", text},
        {"--width", "-5", text},
        {"--width", "99999999999", text},
        {"--encoding", "utf7", "--width", "10", text},
        {"--mono", "5", "--widths", shortWidths, "--width", "10", text},
        {"--widths", shortWidths, "--width", "10", text},
        {"--widths", testing::TempDir() + "no_such_widths", "--width", "10", text},
        {"--starts", "--count", "--width", "10", text},
        {"--width", "10", "--frobnicate", text},
        {"--threads", "0", "--width", "10", text},
        {"--threads", "two", "--width", "10", text},
        {"--threads", "1025", "--width", "10", text},
        {"--width", "10", text, "--threads"},
        {"--width", "10", text, text},
        {"--width", "10", testing::TempDir() + "no_such_book.txt"},
        {"--width"},
    };
    for (const auto& args : bad) {
        const DriverRun result = run(args);
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        EXPECT_EQ(result.status, 2) << joined;
        EXPECT_TRUE(result.out.empty()) << joined;
        // Finding the prefix at position 0 means that the message starts with it.
        EXPECT_EQ(result.err.rfind("zorva-lines: ", 0), 0u) << joined << result.err;
    }
}

TEST(LineDriver, ThreadsGiveTheLinesOfOneThread)
{
    // A KOI8-R book whose text, joined into paragraphs, is still past the
    // size below which the engine keeps to one thread, so that both the
    // conversion and the layout go in pieces.
    Bytes book;
    // A fixed seed gives the same book on each run. The 32-bit arithmetic wraps around by rule,
    // and the upper half of the result is used, as the low bits of such a generator repeat
    // quickly.
    uint32_t seed = 1;
    while (book.size() < gParallel.minBytes * 3 / 2) {
        seed = seed * 1103515245 + 12345;
        const uint32_t r = seed >> 16;
        if (r % 9 == 0)
            book.insert(book.end(), {0x0D, 0x0A});
        // A multiple of 27 is also a multiple of 9, so the two spaces always come right after a
        // line end and make an indented line.
        if (r % 27 == 0)
            book.insert(book.end(), {0x20, 0x20});
        // A word is one letter repeated 1 to 11 times. The bytes run from C0 to FF, which are all
        // letters in KOI8-R.
        book.insert(book.end(), 1 + r % 11, uint8_t(0xC0 + r % 64));
        book.push_back(r % 13 == 0 ? '-' : ' ');
    }
    const std::string path = writeFile("threads_koi8r.txt", book);
    // The word --lines is a label for the default output and never reaches the driver: the test
    // below adds only the other option to the arguments.
    for (const std::string output : {"--starts", "--lines"}) {
        std::vector<DriverRun> runs;
        for (const char* threads : {"1", "7"}) {
            std::vector<std::string> args = {"--encoding", "koi8r", "--width", "300", "--threads", threads, path};
            if (output != "--lines")
                args.insert(args.begin(), output);
            runs.push_back(run(args));
            EXPECT_EQ(runs.back().status, 0) << runs.back().err;
        }
        // Makes sure there is a long output to compare, since two short or empty ones could agree
        // by chance.
        EXPECT_GT(runs[0].out.size(), book.size() / 10) << output;
        // Compared as a plain truth value, so that a failure doesn't print both long outputs.
        EXPECT_TRUE(runs[0].out == runs[1].out) << output << ": --threads 7 differs from --threads 1";
    }
}

TEST(LineDriver, EmptyFileIsOneEmptyLine)
{
    const std::string path = writeFile("empty.txt", Bytes{});
    // There is still one screen line to show, without a paragraph mark. The advances of a line
    // with no characters print as a dash.
    EXPECT_EQ(run({"--width", "10", path}).out, "\n");
    EXPECT_EQ(run({"--width", "10", "--advances", path}).out, "-\n");
    EXPECT_EQ(run({"--width", "10", "--count", path}).out, "1\n");
}

TEST(LineDriver, DetectPrintsTheWordOfTheEncodingFound)
{
    // "Съешь же ещё этих мягких французских булок, да выпей чаю." in each encoding.
    const std::string cp1251 = "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 "
                               "\xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA, \xE4\xE0 "
                               "\xE2\xFB\xEF\xE5\xE9 \xF7\xE0\xFE.";
    const std::string koi8r = "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
                              "\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, \xC4\xC1 "
                              "\xD7\xD9\xD0\xC5\xCA \xDE\xC1\xC0.";
    const std::string utf8 = "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5";
    // The code page samples are doubled to give the detection more letters to judge by. Plain
    // ASCII has nothing that sets the encodings apart and is reported as ansi.
    const struct {
        const char* name;
        std::string bytes;
        const char* word;
    } cases[] = {
        {"cp1251.txt", cp1251 + " " + cp1251, "ansi\n"},
        {"koi8r.txt", koi8r + " " + koi8r, "koi8r\n"},
        {"utf8.txt", utf8, "utf8\n"},
        {"utf16be.txt", std::string("\xFE\xFF\x04\x10", 4), "utf16be\n"},
        {"english.txt", "Plain English.", "ansi\n"},
    };
    for (const auto& c : cases) {
        const std::string path = writeFile(c.name, Bytes(c.bytes.begin(), c.bytes.end()));
        const DriverRun result = run({"--detect", path});
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(result.out, c.word) << c.name;
    }
    const std::string text = writeFile("detect_ok.txt", bytesOf("abc"));
    // Detection needs exactly one readable file and takes no layout option: the rows give no file,
    // an absent one, a width, and two files.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--detect"},
             {"--detect", testing::TempDir() + "no_such_book.txt"},
             {"--detect", text, "--width", "10"},
             {"--detect", text, text},
         }) {
        const DriverRun result = run(args);
        EXPECT_EQ(result.status, 2) << args.size();
        EXPECT_TRUE(result.out.empty());
    }
}

} // namespace

namespace {

// The book's path is added after the options; out is the exact text expected, and an empty one
// means no match.
struct FindRun {
    std::vector<std::string> options;
    const char* out;
};

// "Ёжик и ежик.", a paragraph end, "ЕЖИК" and a joined line: offsets in the
// document text, where the line break of the file has become a space.
TEST(LineDriver, FindPrintsEveryMatchAsOffsetAndLength)
{
    const std::string book =
        writeFile("find.txt", bytesOf("\xA8\xE6\xE8\xEA␣\xE8␣\xE5\xE6\xE8\xEA.¶\xC5\xC6\xC8\xCA¶\xE4\xE0␣\xED\xE5\xF2"));
    // Without --match-case, ё and е count as the same letter, so ежик is also found at 0. Spaces
    // around the query are dropped, and a run of spaces inside it matches a paragraph end: the
    // match at 7 is 5 bytes, CR LF and 4 more, 11 in all. Lengths are therefore those of the text
    // found, not of the query.
    const FindRun runs[] = {
        {{"--find", "ежик"}, "0 4\n7 4\n14 4\n"},
        {{"--find", "ёжик", "--match-case"}, ""},
        {{"--find", "Ёжик", "--match-case"}, "0 4\n"},
        {{"--find", "ЕЖИК", "--match-case"}, "14 4\n"},
        {{"--find", "  ежик.  ежик "}, "7 11\n"},
        {{"--find", "ЕЖИК да нет"}, "14 11\n"},
        {{"--find", "к"}, "3 1\n10 1\n17 1\n"},
        {{"--find", "кот"}, ""},
    };
    for (const FindRun& row : runs) {
        std::vector<std::string> args = row.options;
        args.push_back(book);
        const DriverRun result = run(args);
        // Finding nothing is a success too: status 0 with empty output.
        EXPECT_EQ(result.status, 0) << row.options[1] << result.err;
        EXPECT_EQ(result.out, row.out) << row.options[1];
    }
}

TEST(LineDriver, FindSearchesTheBookInTheChosenEncoding)
{
    // "Мир" in KOI8-R; read as Windows-1251 it is other letters.
    const std::string koi = writeFile("find_koi.txt", Bytes{0xED, 0xC9, 0xD2});
    // The search runs on the converted text, so the UTF-8 query meets the same letters only when
    // the right encoding is chosen.
    EXPECT_EQ(run({"--encoding", "koi8r", "--find", "мир", koi}).out, "0 3\n");
    EXPECT_EQ(run({"--find", "мир", koi}).out, "");
}

TEST(LineDriver, FindRefusesTextItCannotSearchFor)
{
    const std::string book = writeFile("find_bad.txt", bytesOf("abc"));
    const std::string tooLong(kMaxQueryBytes + 1, 'a');
    // Besides characters outside the code page and broken UTF-8, the rows hold a query of spaces
    // alone, one that is a byte too long, a search combined with another output, --match-case
    // without a search, and a search without a file.
    const std::vector<std::vector<std::string>> bad = {
        {"--find", "\xE4\xB8\xAD", book},       // a Chinese character
        {"--find", "\xCE\xB1", book},           // Greek alpha
        {"--find", "\xD0", book},               // a cut UTF-8 sequence
        {"--find", "\xC0\xB0", book},           // an overlong one
        {"--find", "   ", book},
        {"--find", tooLong, book},
        {"--find", "a", "--starts", book},
        {"--match-case", "--width", "10", book},
        {"--find", "a"},
    };
    for (const auto& args : bad) {
        const DriverRun result = run(args);
        EXPECT_EQ(result.status, 2) << args[1];
        EXPECT_TRUE(result.out.empty()) << args[1];
        EXPECT_EQ(result.err.rfind("zorva-lines: ", 0), 0u) << result.err;
    }
    const DriverRun chinese = run(bad[0]);
    // The message names the character by its code point: E4 B8 AD decodes to 4, 38 and 2D, which
    // join as 4E2D.
    EXPECT_NE(chinese.err.find("U+4E2D"), std::string::npos) << chinese.err;
    EXPECT_NE(chinese.err.find("Windows-1251 lacks"), std::string::npos) << chinese.err;
    // 255 characters are as many as the reader's box holds, and still searched.
    EXPECT_EQ(run({"--find", std::string(kMaxQueryBytes, 'a'), book}).status, 0);
}

// Copies the bytes unchanged. bytesOf would not do for an archive, as it would replace any packed
// bytes that happen to spell one of the notation's symbols.
Bytes bytesOfString(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST(LineDriver, ReadsAnArchiveAsTheReaderDoesWhateverItsName)
{
    // "Мир." in Windows-1251 inside an archive named like a book; a picture beside it.
    const std::string one = writeFile("one.txt", bytesOfString(zipOf({{"pic.jpg", "JFIF"}, {"book.txt", "\xCC\xE8\xF0."}})));
    // The archive has a .txt name, so it must be recognised by its content. With one book in it no
    // --entry is needed, as the picture doesn't count.
    const DriverRun lines = run({"--width", "1000", one});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out, "\xD0\x9C\xD0\xB8\xD1\x80.\n");
    EXPECT_EQ(run({"--detect", one}).out, "ansi\n");

    // Two books: --entries names them in UTF-8 (one in 866, one flagged
    // UTF-8), --entry opens either, and without it the driver asks.
    ZipPlan plan;
    ZipMember dos;
    dos.name = "\x92\xAE\xAB\xE1\xE2\xAE\xA9/book"; // "Толстой/book" in 866
    dos.data = "first";
    ZipMember utf = dos;
    utf.name = "\xD0\x96.TXT";
    // Bit 11 declares the name to be UTF-8. The other entry lacks it, and its name is read as 866.
    utf.flags = 1u << 11;
    utf.data = "second";
    plan.files = {dos, utf};
    const std::string two = writeFile("two.zip", bytesOfString(writeZip(plan).bytes));
    const DriverRun entries = run({"--entries", two});
    EXPECT_EQ(entries.status, 0) << entries.err;
    // The names come in the archive's order and not sorted: Ж would sort before Т.
    EXPECT_EQ(entries.out, "\xD0\xA2\xD0\xBE\xD0\xBB\xD1\x81\xD1\x82\xD0\xBE\xD0\xB9/book\n\xD0\x96.TXT\n");
    EXPECT_EQ(run({"--width", "100", "--entry", "\xD0\x96.TXT", two}).out, "second\n");
    EXPECT_EQ(run({"--width", "100", "--entry", "\xD0\xA2\xD0\xBE\xD0\xBB\xD1\x81\xD1\x82\xD0\xBE\xD0\xB9/book", two}).out,
              "first\n");
    // With two books the driver doesn't choose one; it stops and names the option that would.
    const DriverRun ask = run({"--width", "100", two});
    EXPECT_EQ(ask.status, 2);
    EXPECT_TRUE(ask.out.empty());
    EXPECT_NE(ask.err.find("--entry"), std::string::npos) << ask.err;
}

TEST(LineDriver, HostileOrUnopenableArchiveIsStatus2WithTheReason)
{
    ZipPlan plan;
    ZipMember file;
    file.name = "book.txt";
    file.data = std::string(4000, 'x');
    plan.files = {file};
    // Each case changes one thing in a good plan and gives words that the message must contain.
    // The lambdas capture nothing, which lets them convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*spoil)(ZipPlan&);
        const char* reason;
    };
    const Case cases[] = {
        {"bad CRC", [](ZipPlan& s) { s.files[0].crcFlip = 4; }, "damaged"},
        {"encrypted", [](ZipPlan& s) { s.files[0].flags = 1; }, "encrypted"},
        {"unknown method", [](ZipPlan& s) { s.files[0].method = 14; }, "unknown method"},
        {"multi-part", [](ZipPlan& s) { s.disk = 3; }, "several parts"},
        {"no text book", [](ZipPlan& s) { s.files[0].name = "a.jpg", s.files.push_back(s.files[0]), s.files[1].name = "b.jpg"; },
         "no text books"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's change doesn't carry over into the next.
        ZipPlan spoilt = plan;
        c.spoil(spoilt);
        const std::string path = writeFile("hostile.zip", bytesOfString(writeZip(spoilt).bytes));
        // Both the lines and the count are asked for, since either output has to open the book
        // first and must print nothing before the failure.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--width", "100", path}, {"--width", "100", "--count", path}}) {
            const DriverRun result = run(args);
            EXPECT_EQ(result.status, 2) << c.what;
            EXPECT_TRUE(result.out.empty()) << c.what;
            EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.what << ": " << result.err;
        }
    }
    // An end record alone, its signature and 18 zero bytes, is a valid archive without entries.
    // Listing it prints nothing, while asking for its lines is refused, as there is no book to
    // open.
    const std::string empty = writeFile("empty.zip", bytesOfString(std::string("PK\x05\x06") + std::string(18, '\0')));
    EXPECT_EQ(run({"--entries", empty}).out, "");
    EXPECT_EQ(run({"--width", "100", empty}).status, 2);
    const std::string plain = writeFile("plain.txt", bytesOf("abc"));
    // The options for archive entries are refused for a plain file rather than ignored.
    EXPECT_EQ(run({"--width", "100", "--entry", "x", plain}).status, 2);
    EXPECT_EQ(run({"--entries", plain}).status, 2);
}

} // namespace
