/*
 * Writes small books to temporary files, runs the driver on them with --chapters and compares what
 * it prints: a line for each heading with its offset, level and title. Books in two encodings must
 * give the same output, and so must one and seven threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parallel.h"
#include "tests/support/notation.h"
#include "tests/tools/driver_run.h"

namespace {

using zt::DriverRun;
using zt::run;
using zt::writeFile;

// "Пролог", "Текст." and "ГЛАВА 1" in Windows-1251 and in KOI8-R.
const char kAnsiBook[] = "\xCF\xF0\xEE\xEB\xEE\xE3¶¶\xD2\xE5\xEA\xF1\xF2.¶¶␣␣\xC3\xCB\xC0\xC2\xC0␣1¶¶"
                         "\xD2\xE5\xEA\xF1\xF2.";
const char kKoi8rBook[] = "\xF0\xD2\xCF\xCC\xCF\xC7¶¶\xF4\xC5\xCB\xD3\xD4.¶¶␣␣\xE7\xEC\xE1\xF7\xE1␣1¶¶"
                          "\xF4\xC5\xCB\xD3\xD4.";
// The second offset is 6 + 4 + 6 + 4 = 20, with two bytes for each line end. It points at the
// start of the line, before the two spaces that the title leaves out.
const char kPrinted[] = "0 1 \xD0\x9F\xD1\x80\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xB3\n"
                        "20 1 \xD0\x93\xD0\x9B\xD0\x90\xD0\x92\xD0\x90 1\n";

TEST(ChaptersDriver, PrintsOffsetLevelAndTitleInUtf8)
{
    const DriverRun ansi = run({"--chapters", writeFile("ansi.txt", bytesOf(kAnsiBook))});
    EXPECT_EQ(ansi.status, 0) << ansi.err;
    EXPECT_EQ(ansi.out, kPrinted);
    const DriverRun koi8r = run({"--encoding", "koi8r", "--chapters", writeFile("koi8r.txt", bytesOf(kKoi8rBook))});
    EXPECT_EQ(koi8r.status, 0) << koi8r.err;
    EXPECT_EQ(koi8r.out, kPrinted);
}

TEST(ChaptersDriver, ABookWithoutHeadingsPrintsNothing)
{
    for (const char* book : {"", "a¶b.¶¶c", "\xD2\xE5\xEA\xF1\xF2.¶¶"}) {
        const DriverRun result = run({"--chapters", writeFile("none.txt", bytesOf(book))});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "") << book;
    }
}

TEST(ChaptersDriver, ThreadsGiveTheHeadingsOfOneThread)
{
    // Past the size below which the engine keeps to one thread.
    std::string notation;
    // The loop measures the notation, where a space sign takes three bytes and the book has one. A
    // prose pair is 97 bytes here and 67 in the book, so the extra half still leaves the book just
    // past minBytes.
    for (int chapter = 1; notation.size() < gParallel.minBytes * 3 / 2; ++chapter) {
        notation += "Chapter␣" + std::to_string(chapter % 1000 + 1) + "¶¶";
        for (int k = 0; k < 40; ++k)
            notation += "␣␣␣␣Some␣prose␣that␣goes␣on␣for␣a␣while,¶and␣then␣a␣little␣more.¶";
        notation += "¶";
    }
    const std::string path = writeFile("threads.txt", bytesOf(notation));
    const DriverRun one = run({"--threads", "1", "--chapters", path});
    const DriverRun seven = run({"--threads", "7", "--chapters", path});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(seven.status, 0) << seven.err;
    // Two empty outputs would also be equal, so the headings must be there before the comparison
    // means anything.
    EXPECT_GT(one.out.size(), 1000u);
    EXPECT_TRUE(one.out == seven.out) << "--threads 7 differs from --threads 1";
}

TEST(ChaptersDriver, TakesNoOtherOutput)
{
    const std::string path = writeFile("ansi.txt", bytesOf(kAnsiBook));
    for (const char* other : {"--count", "--starts"}) {
        // The width is given so that the refusal comes from the two outputs together, as the
        // message check confirms.
        const DriverRun result = run({"--chapters", other, "--width", "100", path});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("only one of"), std::string::npos) << result.err;
    }
}

} // namespace
