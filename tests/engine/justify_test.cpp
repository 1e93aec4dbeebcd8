/*
 * Checks prepareLine, which fills an array with the pixel advance of each drawn byte of a line and
 * returns how many bytes to draw. In a justified line the pixels left up to the target width go to
 * the first space of the gaps. Fixed rows pin the exact split and the special cases; a seeded
 * random test then checks the sum and the unstretched bytes over many lines.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/justify.h"
#include "tests/support/notation.h"

namespace {

// Owns one array for a scope, so it is released even when an ASSERT leaves the test early.
struct Advances {
    Advances() { initAdvanceArray(array); }
    ~Advances() { releaseAdvanceArray(array); }
    std::vector<int32_t> first(uint32_t n) const { return std::vector<int32_t>(array.entries, array.entries + n); }
    AdvanceArray array;
};

struct JustifyCase {
    const char* line;
    bool endsParagraph;
    int32_t targetWidth;
    uint32_t drawn;
    std::vector<int32_t> advances;
};

// The first row is 7 bytes of 5 pixels, 35, to be stretched to 42: the 7 extra over two gaps give
// 4 and 3, the odd pixel going to the earlier gap, so the spaces become 9 and 8. Trailing spaces
// are dropped in ab␣␣, but a␣ keeps its space, which takes all 10 extra pixels.
const JustifyCase kJustifyCases[] = {
    {"a␣bb␣␣c", false, 42, 7, {5, 9, 5, 5, 8, 5, 5}},
    {"␣␣ab␣c", false, 35, 6, {5, 5, 5, 5, 10, 5}},
    {"a␣b␣c␣d", false, 40, 7, {5, 7, 5, 7, 5, 6, 5}},
    {"a␣", false, 20, 2, {5, 15}},
    {"ab␣␣", false, 30, 2, {5, 5}},
    {"ab␣␣", true, 30, 2, {5, 5}},
    {"word", false, 30, 4, {5, 5, 5, 5}},
    {"x␣y", false, 15, 3, {5, 5, 5}},
    {"␣␣", false, 30, 2, {5, 5}},
    // Wider than the target (a width not yet laid out): natural widths.
    {"ab␣cd", false, 20, 5, {5, 5, 5, 5, 5}},
    // A one-byte line keeps its byte, even a space.
    {"␣", false, 30, 1, {5}},
    // An indented single word stays flush left.
    {"␣␣word", false, 50, 6, {5, 5, 5, 5, 5, 5}},
};

TEST(Justify, DistributesTheExtraPixelsOverTheGaps)
{
    for (const JustifyCase& row : kJustifyCases) {
        const Bytes line = bytesOf(row.line);
        Advances advances;
        const uint32_t drawn = prepareLine(line.data(), uint32_t(line.size()), row.endsParagraph,
                                           row.targetWidth, uniformWidths(5), advances.array);
        EXPECT_EQ(drawn, row.drawn) << row.line;
        EXPECT_EQ(advances.first(drawn), row.advances) << row.line << " to " << row.targetWidth;
    }
}

TEST(Justify, LengthZeroLeavesTheArrayAlone)
{
    Advances advances;
    // A marker value that shows a write to the first entry; the null line pointer below likewise
    // must not be read at length 0.
    advances.array.entries[0] = 77;
    EXPECT_EQ(prepareLine(nullptr, 0, false, 100, uniformWidths(5), advances.array), 0u);
    EXPECT_EQ(advances.array.entries[0], 77);
}

TEST(Justify, LinesLongerThan1100BytesGetEveryAdvance)
{
    // One-pixel characters on a very wide view: 3000 bytes on one line.
    Bytes line;
    for (int k = 0; k < 1500; ++k) {
        line.push_back('i');
        line.push_back(0x20);
    }
    line.back() = 'i';
    Advances advances;
    const int32_t target = 4000;
    const uint32_t drawn =
        prepareLine(line.data(), uint32_t(line.size()), false, target, uniformWidths(1), advances.array);
    ASSERT_EQ(drawn, 3000u);
    ASSERT_GE(advances.array.capacity, 3000u);
    int64_t sum = 0;
    for (uint32_t k = 0; k < drawn; ++k)
        sum += advances.array.entries[k];
    EXPECT_EQ(sum, target);
    // 1499 gaps share 1000 extra pixels: none gets two.
    EXPECT_EQ(advances.array.entries[1], 2);
    // Index 2997 is the last gap. The extra pixels go to the first 1000 gaps, so this one keeps
    // its natural width of 1.
    EXPECT_EQ(advances.array.entries[2997], 1);
}

TEST(Justify, EveryJustifiedLineEndsAtTheRightMargin)
{
    const uint8_t alphabet[] = {'a', 'b', 'W', 0x20, 0x20, 0xE0};
    std::mt19937 random(11);
    CharWidthTable widths = uniformWidths(0);
    for (uint32_t& w : widths.width)
        w = 1 + random() % 15;
    for (int round = 0; round < 5000; ++round) {
        Bytes line(1 + random() % 40);
        for (uint8_t& b : line)
            b = alphabet[random() % sizeof alphabet];
        uint32_t natural = 0;
        for (uint8_t b : line)
            natural += widths.width[b];
        // Never narrower than the natural width, since a line wider than its target keeps its
        // natural widths and the sum would not match.
        const int32_t target = int32_t(natural + random() % 60);
        Advances advances;
        const uint32_t drawn = prepareLine(line.data(), uint32_t(line.size()), false, target, widths, advances.array);

        uint32_t indent = 0;
        while (indent < drawn && line[indent] == 0x20)
            ++indent;
        bool hasGap = false;
        for (uint32_t k = indent; k < drawn; ++k)
            hasGap = hasGap || line[k] == 0x20;
        int64_t sum = 0;
        for (uint32_t k = 0; k < drawn; ++k)
            sum += advances.array.entries[k];
        // Without a gap past the indent the extra pixels have nowhere to go, and the line may stay
        // short of the target.
        if (hasGap) {
            ASSERT_EQ(sum, target) << notationOf(line);
        }
        for (uint32_t k = 0; k < drawn; ++k) {
            const bool firstOfGap = k >= indent && line[k] == 0x20 && (k == indent || line[k - 1] != 0x20);
            if (!firstOfGap) {
                ASSERT_EQ(advances.array.entries[k], int32_t(widths.width[line[k]])) << notationOf(line) << " @" << k;
            }
        }
    }
}

} // namespace
