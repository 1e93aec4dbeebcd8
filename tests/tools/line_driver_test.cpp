#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/notation.h"
#include "tools/zorva-lines/line_driver.h"

namespace {

std::string writeFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = testing::TempDir() + "zorva_lines_" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct DriverRun {
    int status;
    std::string out;
    std::string err;
};

DriverRun run(std::vector<std::string> args)
{
    args.insert(args.begin(), "zorva-lines");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = runLineDriver(int(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(LineDriver, PrintsScreenLinesInUtf8WithParagraphMarks)
{
    // "Мир." in Windows-1251, then a line with a lone CR and LF.
    const std::string path = writeFile("lines.txt", bytesOf("\xCC\xE8\xF0.¶a␍b␊c¶¶d"));
    const DriverRun result = run({"--width", "1000", path});
    EXPECT_EQ(result.status, 0) << result.err;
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
    const std::string utf16 = writeFile("u_utf16.txt", Bytes{0xFF, 0xFE, 0x1C, 0x04, 0x38, 0x04, 0x40, 0x04, 0x20, 0x00,
                                                             0x14, 0x20, 0x20, 0x00, 0x34, 0x04, 0x30, 0x04, 0x2E, 0x00,
                                                             0x0D, 0x00, 0x20, 0x00, 0x1C, 0x04, 0x0D, 0x00});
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
    EXPECT_EQ(run({"--encoding", "utf8", "--width", "1000", utf8}).out,
              "\xD0\x9C\xD0\xB8\xD1\x80 \xE2\x80\x94 \xD0\xB4\xD0\xB0.\xC2\xB6\n"
              " \xD0\x9C \n");
}

TEST(LineDriver, StartsCountAndAdvances)
{
    const std::string path = writeFile("words.txt", bytesOf("a␣bb␣␣c␣dd¶¶x"));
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
    for (int b = 0; b < 256; ++b)
        numbers += b == 'W' ? "50\n" : "5 ";
    const std::string widths = writeFile("widths", Bytes(numbers.begin(), numbers.end()));
    const std::string text = writeFile("aWb.txt", bytesOf("aWb"));
    EXPECT_EQ(run({"--widths", widths, "--width", "30", "--starts", text}).out, "0\n1\n2\n");
}

TEST(LineDriver, RefusesBadArgumentsAndUnreadableFilesWithStatus2)
{
    const std::string text = writeFile("ok.txt", bytesOf("abc"));
    const std::string shortWidths = writeFile("short_widths", Bytes{'5', ' ', '6'});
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
        EXPECT_EQ(result.err.rfind("zorva-lines: ", 0), 0u) << joined << result.err;
    }
}

TEST(LineDriver, EmptyFileIsOneEmptyLine)
{
    const std::string path = writeFile("empty.txt", Bytes{});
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
