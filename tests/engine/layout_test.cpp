#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/line_table.h"
#include "tests/support/notation.h"
#include "tests/support/threads.h"

namespace {

struct LaidOut {
    LaidOut(const Bytes& bytes, const CharWidthTable& widths, uint32_t limit) : text(bytes)
    {
        table = layoutLines(text.data(), uint32_t(text.size()), widths, limit);
    }
    ~LaidOut() { releaseLineTable(table); }
    std::vector<std::string> lines() const { return linesOf(table, text.data(), uint32_t(text.size())); }

    Bytes text;
    LineTable table;
};

struct LayoutCase {
    const char* text;
    uint32_t widthLimit;
    std::vector<std::string> lines;
    uint8_t wideByte = 0; // 0: every byte 5 pixels; otherwise this byte is 50
};

const LayoutCase kLayoutCases[] = {
    {"", 100, {""}},
    {"abc¶", 100, {"abc¶"}},
    {"abc¶¶", 100, {"abc¶", "¶"}},
    {"well-known␣word", 40, {"well-", "known␣", "word"}},
    {"one␣two␣␣three", 40, {"one␣two␣␣", "three"}},
    {"ab␣␣cd", 10, {"ab␣␣", "cd"}},
    {"ab␣␣cd", 15, {"ab␣␣", "cd"}},
    {"x-y", 10, {"x-", "y"}},
    {"-abc", 10, {"-a", "bc"}},
    {"␣␣␣␣␣abcdefghij", 30, {"␣␣␣␣␣a", "bcdefg", "hij"}},
    {"abc␣def␣", 35, {"abc␣def␣", ""}},
    {"a␣b", 3, {"a", "␣", "b", ""}},
    {"aWb", 30, {"a", "W", "b"}, 'W'},
    {"a␣Wb", 30, {"a␣", "W", "b"}, 'W'},
    // A lone CR or LF is measured like any byte; only a pair breaks.
    {"ab␍cd␊e", 100, {"ab␍cd␊e"}},
    {"abcd␍¶x", 20, {"abcd", "␍¶", "x"}},
    // A run of three spaces broken at its first: one space is skipped, and
    // the third, at the start of the next line, is no break point.
    {"ab␣␣␣cd", 10, {"ab␣␣", "␣c", "d"}},
    // A hard break right after a soft break leaves an empty paragraph line.
    {"ab␣¶x", 10, {"ab␣", "¶", "x"}},
};

// Every layout test runs with each thread count, texts of any length cut.
class Layout : public EachThreadCount {};
INSTANTIATE_TEST_SUITE_P(Threads, Layout, eachThreadCount(), threadsName);

TEST_P(Layout, BreaksLinesAsTheRulesSay)
{
    for (const LayoutCase& row : kLayoutCases) {
        CharWidthTable widths = uniformWidths(5);
        if (row.wideByte)
            widths.width[row.wideByte] = 50;
        LaidOut laid(bytesOf(row.text), widths, row.widthLimit);
        ASSERT_NE(laid.table.cells, nullptr);
        EXPECT_EQ(laid.lines(), row.lines) << "text: " << row.text << " limit " << row.widthLimit;
        const uint32_t n = uint32_t(row.lines.size());
        EXPECT_EQ(laid.table.cells[0], 4 * (n + 1)) << row.text;
        EXPECT_EQ(laid.table.cells[1 + n], 0u) << "terminator, " << row.text;
    }
}

TEST_P(Layout, ThirtyThousandLinesGrowTheTablePastItsFirstBuffer)
{
    Bytes text;
    for (int k = 0; k < 30000; ++k) {
        const Bytes line = bytesOf("ab¶");
        text.insert(text.end(), line.begin(), line.end());
    }
    LaidOut laid(text, uniformWidths(5), 100);
    ASSERT_NE(laid.table.cells, nullptr);
    EXPECT_EQ(laid.table.cells[0], 120004u);
    EXPECT_EQ(lineCount(laid.table), 30000u);
    EXPECT_EQ(laid.table.capacity, 150000u);
    for (uint32_t i = 0; i < 30000; ++i)
        ASSERT_EQ(lineStart(laid.table, i), 4 * i) << i;
    EXPECT_EQ(laid.table.cells[1 + 30000], 0u);
}

TEST_P(Layout, FirstBufferHoldsTheStartsOf24973Lines)
{
    for (uint32_t lines : {24973u, 24974u}) {
        Bytes text;
        for (uint32_t k = 0; k < lines; ++k) {
            text.push_back('a');
            text.push_back(0x0D);
            text.push_back(0x0A);
        }
        LaidOut laid(text, uniformWidths(5), 100);
        EXPECT_EQ(lineCount(laid.table), lines);
        EXPECT_EQ(laid.table.capacity, lines == 24973u ? 100000u : 150000u) << lines;
    }
}

// The table grows once to a guess from the lines so far; whether the rest
// of the text has many more lines or far fewer, it ends with the capacity
// that growing a quarter at a time gives, 50000 bytes at least.
TEST_P(Layout, TheTableEndsAsGrowingAQuarterAtATimeLeavesIt)
{
    struct Part {
        uint32_t lines;
        uint32_t bytes; // before each line's CR LF
    };
    const std::vector<std::vector<Part>> books = {
        {{30000, 1}, {2000, 300}}, {{1000, 300}, {60000, 1}}, {{200000, 2}}, {{50000, 1}, {100, 3000}, {90000, 1}}};
    for (const std::vector<Part>& book : books) {
        Bytes text;
        std::vector<uint32_t> starts;
        for (const Part& part : book) {
            for (uint32_t k = 0; k < part.lines; ++k) {
                starts.push_back(uint32_t(text.size()));
                text.insert(text.end(), part.bytes, 'a');
                text.push_back(0x0D);
                text.push_back(0x0A);
            }
        }
        LaidOut laid(text, uniformWidths(5), 1000000);
        ASSERT_NE(laid.table.cells, nullptr);
        const uint32_t count = uint32_t(starts.size());
        uint64_t capacity = kLineTableInitialBytes;
        while (4 * uint64_t(count) + 4 + 100 >= capacity)
            capacity += std::max<uint64_t>(50000, capacity / 4 / 50000 * 50000);
        EXPECT_EQ(laid.table.capacity, capacity) << count << " lines";
        ASSERT_EQ(lineCount(laid.table), count);
        for (uint32_t i = 0; i < starts.size(); ++i)
            ASSERT_EQ(lineStart(laid.table, i), starts[i]) << i;
        EXPECT_EQ(laid.table.cells[1 + count], 0u);
    }
}

TEST_P(Layout, ScreenLineDropsTheCrLfAndMarksParagraphEnds)
{
    const Bytes bytes = bytesOf("one␣two¶three");
    DocumentText text = {const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), uint32_t(bytes.size())};
    LaidOut laid(bytes, uniformWidths(5), 25);
    ASSERT_EQ(laid.lines(), (std::vector<std::string>{"one␣", "two¶", "three"}));
    struct Expected {
        uint32_t start, length;
        bool endsParagraph;
    };
    const Expected expected[] = {{0, 4, false}, {4, 3, true}, {9, 5, true}};
    for (uint32_t i = 0; i < 3; ++i) {
        const ScreenLine line = screenLine(laid.table, text, i);
        EXPECT_EQ(line.start, expected[i].start) << i;
        EXPECT_EQ(line.length, expected[i].length) << i;
        EXPECT_EQ(line.endsParagraph, expected[i].endsParagraph) << i;
    }
}

uint32_t naturalWidth(const CharWidthTable& widths, const uint8_t* bytes, uint32_t length)
{
    uint32_t w = 0;
    for (uint32_t k = 0; k < length; ++k)
        w += widths.width[bytes[k]];
    return w;
}

TEST_P(Layout, PropertiesHoldOnRandomText)
{
    const uint8_t alphabet[] = {'a', 'b', 'W', 0x20, 0x20, 0x20, 0x2D, 0x0D, 0x0A, 0xC0, 0x00};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        CharWidthTable widths = uniformWidths(0);
        for (uint32_t& w : widths.width)
            w = 1 + random() % 12;
        Bytes text(random() % 300);
        for (uint8_t& b : text)
            b = alphabet[random() % sizeof alphabet];
        const uint32_t limit = random() % 80;
        LaidOut laid(text, widths, limit);
        ASSERT_NE(laid.table.cells, nullptr);

        const uint32_t n = lineCount(laid.table);
        ASSERT_GE(n, 1u);
        ASSERT_EQ(lineStart(laid.table, 0), 0u);
        ASSERT_EQ(laid.table.cells[1 + n], 0u);
        std::string joined;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t start = lineStart(laid.table, i);
            const uint32_t end = i + 1 < n ? lineStart(laid.table, i + 1) : uint32_t(text.size());
            ASSERT_LT(start, i + 1 < n ? end : end + 1) << "starts strictly increase";
            ASSERT_LE(end, text.size());
            joined += notationOf(text.data() + start, end - start);

            uint32_t length = end - start;
            if (length >= 2 && text[end - 2] == 0x0D && text[end - 1] == 0x0A)
                length -= 2;
            while (length > 0 && text[start + length - 1] == 0x20)
                --length;
            if (length > 1) {
                ASSERT_LE(naturalWidth(widths, text.data() + start, length), limit)
                    << "line " << i << " of " << notationOf(text) << " at " << limit;
            }
        }
        ASSERT_EQ(joined, notationOf(text)) << "the lines joined give back the text";
    }
}

// The table of one thread, the reference of every layout in pieces.
LineTable oneThreadLayout(const Bytes& text, const CharWidthTable& widths, uint32_t limit)
{
    const ParallelSettings saved = gParallel;
    gParallel = {1, 0};
    const LineTable table = layoutLines(text.data(), uint32_t(text.size()), widths, limit);
    gParallel = saved;
    return table;
}

// Empty when the two tables are the same, cell for cell up to the
// terminating 0, and of the same capacity; else where they differ.
std::string tableDifference(const LineTable& expected, const LineTable& actual)
{
    if (!expected.cells || !actual.cells)
        return "a null table";
    if (expected.cells[0] != actual.cells[0])
        return "count cell " + std::to_string(actual.cells[0]) + ", not " + std::to_string(expected.cells[0]);
    for (uint32_t k = 1; k <= expected.cells[0] / 4; ++k) {
        if (expected.cells[k] != actual.cells[k])
            return "cell " + std::to_string(k) + " is " + std::to_string(actual.cells[k]) + ", not " +
                   std::to_string(expected.cells[k]);
    }
    if (expected.capacity != actual.capacity)
        return "capacity " + std::to_string(actual.capacity) + ", not " + std::to_string(expected.capacity);
    return "";
}

// Lays `text` out with each of the thread counts and compares each table
// with the one-thread table.
void expectSameInPieces(const Bytes& text, const CharWidthTable& widths, uint32_t limit,
                        std::initializer_list<unsigned> threadCounts)
{
    LineTable expected = oneThreadLayout(text, widths, limit);
    ASSERT_NE(expected.cells, nullptr);
    const ParallelSettings saved = gParallel;
    for (unsigned threads : threadCounts) {
        gParallel = {threads, 0};
        LineTable actual = layoutLines(text.data(), uint32_t(text.size()), widths, limit);
        const std::string difference = tableDifference(expected, actual);
        releaseLineTable(actual);
        if (!difference.empty()) {
            ADD_FAILURE() << threads << " threads: " << difference << "\n  text " << notationOf(text) << "\n  limit "
                          << limit;
            break;
        }
    }
    gParallel = saved;
    releaseLineTable(expected);
}

// Pieces of text that bring each rule of the layout into play.
Bytes randomBookPiece(std::mt19937& random, uint32_t lineBytes)
{
    static const char* const kAlways[] = {"¶", "¶¶", "¶¶¶", "␍", "␊", "␍¶", "¶␊", "␍␊", "␊␍", "-", "--",
                                          "␣", "␣␣", "␣␣␣", "¶␣␣", "¶␣␣␣␣␣␣", "␣-␣", "W"};
    switch (random() % 4) {
    case 0:
        return bytesOf(kAlways[random() % (sizeof kAlways / sizeof kAlways[0])]);
    case 1: { // a word that fits, one at the limit, or one longer than a line
        const uint32_t length = 1 + random() % (lineBytes + lineBytes / 2 + 2);
        Bytes word(length);
        for (uint8_t& b : word)
            b = uint8_t('a' + random() % 3);
        if (length > 2 && random() % 3 == 0)
            word[random() % length] = '-';
        return word;
    }
    case 2: // a whole line's worth, then a paragraph end
    {
        Bytes line(lineBytes, 'x');
        const Bytes end = bytesOf(random() % 2 ? "¶" : "␣¶");
        line.insert(line.end(), end.begin(), end.end());
        return line;
    }
    default:
        return Bytes(1 + random() % 3, 0xC0 + random() % 64);
    }
}

class LayoutInPieces : public testing::Test {
protected:
    void TearDown() override { gParallel = saved_; }
    ParallelSettings saved_ = gParallel;
};

TEST_F(LayoutInPieces, RandomBooksGiveTheOneThreadTableByteForByte)
{
    std::mt19937 random(13);
    for (int round = 0; round < 1500; ++round) {
        // Mostly one width for all, so lines end exactly at the limit.
        CharWidthTable widths = uniformWidths(5);
        if (round % 4 == 3) {
            for (uint32_t& w : widths.width)
                w = 1 + random() % 12;
        }
        widths.width['W'] = 50;
        const uint32_t lineBytes = 1 + random() % 16;
        const uint32_t limit = round % 8 == 7 ? random() % 90 : 5 * lineBytes;
        Bytes text;
        const uint32_t target = random() % 400;
        while (text.size() < target) {
            const Bytes piece = randomBookPiece(random, lineBytes);
            text.insert(text.end(), piece.begin(), piece.end());
        }
        expectSameInPieces(text, widths, limit, {2, 3, 4 + unsigned(random() % (kMaxWorkThreads - 3))});
        if (HasFailure())
            return;
    }
}

// A big text is measured eight bytes at a time from the widths of pairs,
// the next CR found once for the lines before it; the byte-by-byte layout
// is its reference on random books, widths zero, wide and too wide for a
// pair, and limits at every place of the eight.
TEST_F(LayoutInPieces, MeasuredByPairsAsByteByByte)
{
    const uint32_t savedFrom = gPairWidthsFrom;
    std::mt19937 random(20270103);
    for (int round = 0; round < 1500; ++round) {
        CharWidthTable widths = uniformWidths(5);
        if (round % 2 == 1) {
            for (uint32_t& w : widths.width)
                w = random() % 13;
        }
        widths.width['W'] = round % 50 == 49 ? 0x8000 : 50;
        const uint32_t lineBytes = 1 + random() % 24;
        const uint32_t limit = round % 3 == 2 ? random() % 130 : 5 * lineBytes + random() % 5;
        Bytes text;
        const uint32_t target = random() % 500;
        while (text.size() < target) {
            const Bytes piece = randomBookPiece(random, lineBytes);
            text.insert(text.end(), piece.begin(), piece.end());
        }
        gPairWidthsFrom = UINT32_MAX;
        LineTable expected = oneThreadLayout(text, widths, limit);
        gPairWidthsFrom = 0;
        for (unsigned threads : {1u, 3u}) {
            gParallel = {threads, 0};
            LineTable actual = layoutLines(text.data(), uint32_t(text.size()), widths, limit);
            const std::string difference = tableDifference(expected, actual);
            releaseLineTable(actual);
            if (!difference.empty())
                ADD_FAILURE() << threads << " threads: " << difference << "\n  text " << notationOf(text)
                              << "\n  limit " << limit;
        }
        releaseLineTable(expected);
        if (HasFailure())
            break;
    }
    gPairWidthsFrom = savedFrom;
}

TEST_F(LayoutInPieces, LineEndsAtEveryOffsetAroundTheCuts)
{
    // Each of these slides across a text of a few paragraphs, so that it
    // lands before, on, inside and after the CR LF of each cut.
    const Bytes base = bytesOf("one␣two-three␣␣four¶five␣six¶␣␣seven-eight␣nine¶ten␣eleven");
    for (const char* mark : {"¶", "¶¶", "␍", "␊", "␍¶", "¶␣␣"}) {
        const Bytes inserted = bytesOf(mark);
        for (size_t at = 0; at <= base.size(); ++at) {
            Bytes text = base;
            text.insert(text.begin() + long(at), inserted.begin(), inserted.end());
            for (uint32_t limit : {0u, 20u, 35u, 1000u})
                expectSameInPieces(text, uniformWidths(5), limit, {2, 3});
        }
    }
}

TEST_F(LayoutInPieces, BooksWithoutParagraphEndsAndPiecesPastTheirFirstBuffer)
{
    // No CR LF to cut at: the text is laid out whole.
    Bytes words(5000, 'a');
    for (size_t k = 7; k < words.size(); k += 11)
        words[k] = ' ';
    expectSameInPieces(words, uniformWidths(5), 200, {2, 7, kMaxWorkThreads});

    // 100000 lines: every piece of up to four grows its own table.
    Bytes lines;
    for (int k = 0; k < 100000; ++k) {
        const Bytes line = bytesOf(k % 3 ? "ab¶" : "a␣b␣c¶");
        lines.insert(lines.end(), line.begin(), line.end());
    }
    expectSameInPieces(lines, uniformWidths(5), 10, {2, 3, 4});
}

} // namespace
