/*
 * Checks the in-place conversion of 866 and KOI8-R text to Windows-1251, both through
 * convertCodePage and by reading its two lookup tables directly. The tests that convert go through
 * converted(), which hands back a changed copy, so expected and actual bytes can be compared
 * whole. The alphabet test and the replacement rows together cover the upper half of both tables.
 * The last test also changes the global gPairConversionFrom to compare two ways of converting the
 * same bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/codepages.h"
#include "tests/support/threads.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the text by value because convertCodePage overwrites its buffer; the caller's bytes, often
// a shared table row, stay as they were.
Bytes converted(Bytes text, TextEncoding encoding)
{
    convertCodePage(text.data(), uint32_t(text.size()), encoding);
    return text;
}

struct ConversionCase {
    TextEncoding encoding;
    Bytes from;
    Bytes to;
};

// Both sides of a row have equal length, as one byte always becomes one byte. Box lines turn into
// look-alikes: C9 CD CD BB in 866 becomes E3 3D 3D AC, which Windows-1251 shows as г==¬. The value
// 7 stands for an encoding outside the three named here and must change nothing.
const ConversionCase kConversionCases[] = {
    {TextEncoding::Ascii, {0x9F, 0xA0, 0xE2}, {0xDF, 0xE0, 0xF2}},     // Я а т
    {TextEncoding::Koi8r, {0xF1, 0xC1, 0xD4}, {0xDF, 0xE0, 0xF2}},     // Я а т
    {TextEncoding::Ascii, {0xC9, 0xCD, 0xCD, 0xBB}, {0xE3, 0x3D, 0x3D, 0xAC}},
    {TextEncoding::Koi8r, {0xA5, 0xA0, 0xA0, 0xA8}, {0xE3, 0x3D, 0x3D, 0xAC}},
    {TextEncoding::Koi8r, {0x9A}, {0x20}},
    {TextEncoding::Ascii, {0xFF}, {0xA0}},
    // Ё ё in both, and the symbols each table keeps.
    {TextEncoding::Ascii, {0xF0, 0xF1, 0xF8, 0xFC, 0xF9, 0xFB, 0xFE}, {0xA8, 0xB8, 0xB0, 0xB9, 0x95, 0x76, 0xA6}},
    {TextEncoding::Koi8r, {0xB3, 0xA3, 0x9C, 0x9E, 0xBF}, {0xA8, 0xB8, 0xB0, 0xB7, 0xA9}},
    // Windows-1251 text is left as it is.
    {TextEncoding::Ansi, {0xDF, 0xE0, 0x85, 0x98}, {0xDF, 0xE0, 0x85, 0x98}},
    {static_cast<TextEncoding>(7), {0x80, 0xFF}, {0x80, 0xFF}},
    {TextEncoding::Ascii, {}, {}},
};

// Every conversion test runs with each thread count, texts of any length cut.
class CodePages : public EachThreadCount {};
INSTANTIATE_TEST_SUITE_P(Threads, CodePages, eachThreadCount(), threadsName);

TEST_P(CodePages, ConvertsTheSampleBytes)
{
    for (const ConversionCase& row : kConversionCases)
        EXPECT_EQ(converted(row.from, row.encoding), row.to) << int(row.encoding);
}

TEST_P(CodePages, LeaveBytesBelow80Unchanged)
{
    Bytes low(128);
    for (int b = 0; b < 128; ++b)
        low[b] = uint8_t(b);
    for (TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::Ascii, TextEncoding::Koi8r})
        EXPECT_EQ(converted(low, encoding), low) << int(encoding);
}

TEST_P(CodePages, MapTheRussianAlphabetInOrder)
{
    // А..Я а..я in Windows-1251 are C0..FF; in 866 they are 80..AF, E0..EF.
    for (int k = 0; k < 48; ++k)
        EXPECT_EQ(kCp866ToCp1251[0x80 + k], 0xC0 + k) << k;
    // The letters р to я sit apart from the rest, after the box lines at B0..DF: for k = 0, E0
    // must give F0.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(kCp866ToCp1251[0xE0 + k], 0xF0 + k) << k;
    // KOI8-R orders its letters by their Latin look-alikes.
    const char koi8Lower[] = "\xC1\xC2\xD7\xC7\xC4\xC5\xD6\xDA\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0"
                             "\xD2\xD3\xD4\xD5\xC6\xC8\xC3\xDE\xDB\xDD\xDF\xD9\xD8\xDC\xC0\xD1";
    for (int k = 0; k < 32; ++k) {
        // Where char is signed, C1 would be a negative index without this cast.
        const uint8_t lower = uint8_t(koi8Lower[k]);
        EXPECT_EQ(kKoi8rToCp1251[lower], 0xE0 + k) << k;
        // A KOI8-R capital lies 0x20 above its small letter: C1 gives E0 (а) and E1 gives C0 (А).
        // The highest index is DF + 20 = FF, still inside the table.
        EXPECT_EQ(kKoi8rToCp1251[lower + 0x20], 0xC0 + k) << k;
    }
}

TEST_P(CodePages, ReplacementRowsAreExact)
{
    struct Row {
        const uint8_t* table;
        uint8_t first;
        Bytes bytes;
    };
    const Row rows[] = {
        {kCp866ToCp1251, 0xB0, {0x2D, 0x2D, 0x2D, 0xA6, 0x2B, 0xA6, 0xA6, 0xAC, 0xAC, 0xA6, 0xA6, 0xAC, 0x2D, 0x2D, 0x2D, 0xAC}},
        {kCp866ToCp1251, 0xC0, {0x4C, 0x2B, 0x54, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6, 0x4C, 0xE3, 0xA6, 0x54, 0xA6, 0x3D, 0x2B, 0xA6}},
        {kCp866ToCp1251, 0xD0, {0xA6, 0x54, 0x54, 0x4C, 0x4C, 0x2D, 0xE3, 0x2B, 0x2B, 0x2D, 0x2D, 0x2D, 0x2D, 0xA6, 0xA6, 0x2D}},
        {kCp866ToCp1251, 0xF0, {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2, 0xB0, 0x95, 0xB7, 0x76, 0xB9, 0xA4, 0xA6, 0xA0}},
        {kKoi8rToCp1251, 0x80, {0x2D, 0xA6, 0x2D, 0xAC, 0x4C, 0x2D, 0x2B, 0x2B, 0x54, 0x2B, 0x2B, 0x2D, 0x2D, 0x2D, 0xA6, 0xA6}},
        {kKoi8rToCp1251, 0x90, {0x2D, 0x2D, 0x2D, 0x3F, 0xA6, 0x95, 0x76, 0x3F, 0x3F, 0x3F, 0x20, 0x3F, 0xB0, 0x3F, 0xB7, 0x3F}},
        {kKoi8rToCp1251, 0xA0, {0x3D, 0xA6, 0x2D, 0xB8, 0xE3, 0xE3, 0xAC, 0xAC, 0xAC, 0x4C, 0x4C, 0x4C, 0x2D, 0x2D, 0x2D, 0xA6}},
        {kKoi8rToCp1251, 0xB0, {0xA6, 0xA6, 0xA6, 0xA8, 0xA6, 0xA6, 0x54, 0x54, 0x54, 0xA6, 0xA6, 0xA6, 0x2B, 0x2B, 0x2B, 0xA9}},
    };
    for (const Row& row : rows) {
        // The sum is computed as size_t, so a row starting at F0 runs up to FF without wrapping.
        for (size_t k = 0; k < row.bytes.size(); ++k)
            EXPECT_EQ(row.table[row.first + k], row.bytes[k]) << std::hex << int(row.first + k);
    }
}

TEST_P(CodePages, ConversionKeepsTheLengthOnLongTexts)
{
    // Odd lengths exercise the tail after the four-byte rounds.
    for (uint32_t length : {1u, 3u, 4u, 5u, 4099u}) {
        Bytes text(length);
        // Cycles through the 48 letters at 80..AF, which map to C0..EF in the same order, so the
        // expected byte follows from k alone: k = 50 writes 82 and expects C2.
        for (uint32_t k = 0; k < length; ++k)
            text[k] = uint8_t(0x80 + k % 48);
        const Bytes out = converted(text, TextEncoding::Ascii);
        ASSERT_EQ(out.size(), length);
        for (uint32_t k = 0; k < length; ++k)
            ASSERT_EQ(out[k], 0xC0 + k % 48) << k;
    }
}

// A big text is converted two bytes a lookup; byte by byte is its
// reference, on random bytes of every length up to a few rounds of eight
// and at every start, in both code pages.
TEST_P(CodePages, ConvertedByPairsAsByteByByte)
{
    const uint32_t saved = gPairConversionFrom;
    std::mt19937 random(20270103);
    for (TextEncoding encoding : {TextEncoding::Ascii, TextEncoding::Koi8r}) {
        for (uint32_t length = 0; length < 70; ++length) {
            // Three spare bytes let a piece of the full length begin at 0, 1 or 2 without running
            // past the end.
            Bytes text(length + 3);
            for (uint8_t& b : text)
                b = uint8_t(random());
            for (uint32_t start = 0; start < 3; ++start) {
                const Bytes piece(text.begin() + start, text.begin() + start + length);
                // No piece is long enough to reach this threshold, so the reference is made byte
                // by byte; the 0 below sends even the shortest piece through the pair lookup.
                gPairConversionFrom = UINT32_MAX;
                const Bytes expected = converted(piece, encoding);
                gPairConversionFrom = 0;
                ASSERT_EQ(converted(piece, encoding), expected) << length << " bytes from " << start;
            }
        }
    }
    gPairConversionFrom = saved;
}

} // namespace
