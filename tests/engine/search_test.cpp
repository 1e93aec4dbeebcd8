#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/codepages.h"
#include "engine/search.h"
#include "tests/support/notation.h"

namespace {

// The notation of tests/support with the letters in Windows-1251, as the
// document text holds them; "⍽" stands for a no-break space.
Bytes cp1251Of(const std::string& utf8)
{
    const Bytes out = bytesOf(utf8);
    // bytesOf keeps the letters in UTF-8.
    Bytes decoded;
    for (size_t k = 0; k < out.size();) {
        const uint8_t b = out[k];
        uint32_t cp = b;
        size_t extra = 0;
        if (b >= 0xF0)
            cp = b & 0x07, extra = 3;
        else if (b >= 0xE0)
            cp = b & 0x0F, extra = 2;
        else if (b >= 0xC0)
            cp = b & 0x1F, extra = 1;
        for (size_t j = 1; j <= extra; ++j)
            cp = (cp << 6) | (out[k + j] & 0x3F);
        k += extra + 1;
        decoded.push_back(cp == 0x237D ? 0xA0 : cp1251ByteOf(cp));
    }
    return decoded;
}

SearchQuery queryOf(const Bytes& text, bool matchCase)
{
    SearchQuery query;
    EXPECT_TRUE(compileQuery(text.data(), uint32_t(text.size()), matchCase, query));
    return query;
}

struct FindCase {
    const char* book;
    const char* query;
    bool matchCase;
    int start; // -1: nothing found
    uint32_t length;
};

const FindCase kFindCases[] = {
    // Folding: ё is typed as е, capitals as small letters, and back.
    {"Ёжик␣в␣тумане", "ежик", false, 0, 4},
    {"ёжик", "ЕЖИК", false, 0, 4},
    {"Ежик", "ёжик", false, 0, 4},
    {"в␣ТУМАНЕ", "Туман", false, 2, 5},
    {"Ёжик", "ежик", true, -1, 0},
    {"Ёжик␣ёжик", "ёжик", true, 5, 4},
    {"Hello␣World", "world", false, 6, 5},
    {"Hello␣World", "world", true, -1, 0},
    {"Її␣Ґанок␣Є␣Ў", "її␣ґанок␣є␣ў", false, 0, 12},
    {"Ђорђе␣Љиљана␣Јован", "ђорђе␣љиљана␣јован", false, 0, 18},
    // Bytes that are no letters compare as they are, also where a letter's
    // capital would differ in the same bit.
    {"a1b", "A1B", false, 0, 3},
    {"[x]", "{x}", false, -1, 0},
    {"@x", "`x", false, -1, 0},
    {"«x»", "»x«", false, -1, 0},
    {"№5", "№5", false, 0, 2},
    // A blank run matches one or more blanks of any kind, taken whole.
    {"один␣␣два¶три", "два␣три", false, 6, 8},
    {"один␣␣два¶три", "один␣два", false, 0, 9},
    {"один␣␣два¶три", "␣␣два␣␣", false, 6, 3},
    {"а⍽б", "а␣б", false, 0, 3},
    {"конец.¶¶␣␣Глава", "конец.␣глава", false, 0, 17},
    {"строка␍другая", "строка␣другая", false, 0, 13},
    {"одиндва", "один␣два", false, -1, 0},
    {"a␣b", "ab", false, -1, 0},
    // The first and the last byte of the book.
    {"конец", "к", false, 0, 1},
    {"конец", "Ц", false, 4, 1},
    {"конец", "конец", true, 0, 5},
    {"конец", "концы", false, -1, 0},
    // A book of one byte.
    {"я", "Я", false, 0, 1},
    {"я", "яя", false, -1, 0},
    {"я", "я␣", false, 0, 1},
};

TEST(Search, FindsTheFirstMatchOfEachQuery)
{
    for (const FindCase& row : kFindCases) {
        const Bytes book = cp1251Of(row.book);
        const SearchQuery query = queryOf(cp1251Of(row.query), row.matchCase);
        const TextMatch match = findFirst(query, book.data(), uint32_t(book.size()), 0, uint32_t(book.size()));
        SCOPED_TRACE(std::string(row.book) + " / " + row.query);
        EXPECT_EQ(match.found, row.start >= 0);
        if (row.start >= 0) {
            EXPECT_EQ(match.start, uint32_t(row.start));
            EXPECT_EQ(match.length, row.length);
        }
    }
}

// The fold as Unicode has it: every Cyrillic capital of the code page to
// its small letter (Ѐ..Џ are 0x50 below theirs, А..Я 0x20), Ґ to ґ, and
// Ё and ё to е; Latin A..Z to a..z; every other byte to itself.
TEST(Search, FoldTableFoldsEveryCapitalOfTheCodePage)
{
    for (int b = 0; b < 256; ++b) {
        const uint32_t cp = b < 0x80 ? uint32_t(b) : kCp1251Upper[b - 0x80];
        uint32_t folded = cp;
        if (cp >= 'A' && cp <= 'Z')
            folded = cp + 0x20;
        else if (cp >= 0x410 && cp <= 0x42F)
            folded = cp + 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            folded = cp + 0x50;
        else if (cp == 0x490)
            folded = 0x491;
        if (folded == 0x451) // ё, also from Ё
            folded = 0x435;  // е
        const uint8_t expected = folded == cp ? uint8_t(b) : cp1251ByteOf(folded);
        EXPECT_EQ(kFoldTable[b], expected) << std::hex << b;
    }
}

// Each byte value searched for folded in a text of all 256: it finds the
// bytes that fold as it does and no other, whichever block of the scan
// holds them.
TEST(Search, EveryByteFindsExactlyTheBytesThatFoldAsItDoes)
{
    Bytes book(256 * 3);
    for (size_t k = 0; k < book.size(); ++k)
        book[k] = uint8_t(k * 7 + 3);
    for (int b = 0; b < 256; ++b) {
        const uint8_t query[1] = {uint8_t(b)};
        SearchQuery compiled;
        if (!compileQuery(query, 1, false, compiled)) {
            EXPECT_TRUE(isSearchBlank(uint8_t(b)) || b == 0x09) << b;
            continue;
        }
        uint32_t from = 0;
        uint32_t found = 0;
        for (;;) {
            const TextMatch match = findFirst(compiled, book.data(), uint32_t(book.size()), from, uint32_t(book.size()));
            if (!match.found)
                break;
            EXPECT_EQ(kFoldTable[book[match.start]], kFoldTable[b]) << b << " at " << match.start;
            ++found;
            from = match.start + 1;
        }
        uint32_t expected = 0;
        for (uint8_t c : book)
            expected += kFoldTable[c] == kFoldTable[b];
        EXPECT_EQ(found, expected) << b;
    }
}

TEST(Search, RefusesBlankAndOverlongQueries)
{
    SearchQuery query;
    const Bytes blanks = cp1251Of("␣⍽¶⇥␣");
    EXPECT_FALSE(compileQuery(blanks.data(), uint32_t(blanks.size()), false, query));
    EXPECT_FALSE(compileQuery(nullptr, 0, false, query));
    const Bytes overlong(kMaxQueryBytes + 1, 'x');
    EXPECT_FALSE(compileQuery(overlong.data(), uint32_t(overlong.size()), false, query));
}

TEST(Search, FindsAQueryOf255Bytes)
{
    Bytes query;
    for (uint32_t k = 0; k < kMaxQueryBytes; ++k)
        query.push_back(k % 16 == 15 ? ' ' : uint8_t(0xC0 + k % 32));
    query.back() = 0xDF;
    Bytes book(1000, 0xE0);
    for (uint8_t b : query)
        book.push_back(b == ' ' ? 0x0D : kFoldTable[b]);
    const SearchQuery compiled = queryOf(query, false);
    const TextMatch match = findFirst(compiled, book.data(), uint32_t(book.size()), 0, uint32_t(book.size()));
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.start, 1000u);
    EXPECT_EQ(match.length, kMaxQueryBytes);
    const SearchQuery exact = queryOf(query, true);
    EXPECT_FALSE(findFirst(exact, book.data(), uint32_t(book.size()), 0, uint32_t(book.size())).found);
}

// Three matches at 0, 6 and 12; the search goes round at either end.
struct StepCase {
    bool forward;
    uint32_t from;
    uint32_t start;
    bool wrapped;
};

const StepCase kStepCases[] = {
    {true, 0, 0, false},   {true, 1, 6, false},   {true, 7, 12, false},  {true, 13, 0, true},
    {true, 15, 0, true},   {true, 99, 0, true},   {false, 15, 12, false}, {false, 12, 6, false},
    {false, 6, 0, false},  {false, 0, 12, true},  {false, 1, 0, false},
};

TEST(Search, StepsThroughThreeMatchesAndGoesRound)
{
    const Bytes book = cp1251Of("Кот␣и␣кот␣и␣КОТ");
    const SearchQuery query = queryOf(cp1251Of("кот"), false);
    for (const StepCase& row : kStepCases) {
        const SearchResult result = row.forward ? searchForward(query, book.data(), uint32_t(book.size()), row.from)
                                                : searchBackward(query, book.data(), uint32_t(book.size()), row.from);
        SCOPED_TRACE(testing::Message() << (row.forward ? "forward from " : "backward before ") << row.from);
        EXPECT_TRUE(result.match.found);
        EXPECT_EQ(result.match.start, row.start);
        EXPECT_EQ(result.match.length, 3u);
        EXPECT_EQ(result.wrapped, row.wrapped);
    }
}

TEST(Search, FindsASoleMatchAgainByGoingRound)
{
    const Bytes book = cp1251Of("а␣кот␣б");
    const SearchQuery query = queryOf(cp1251Of("кот"), false);
    const SearchResult ahead = searchForward(query, book.data(), uint32_t(book.size()), 5);
    EXPECT_TRUE(ahead.match.found);
    EXPECT_TRUE(ahead.wrapped);
    EXPECT_EQ(ahead.match.start, 2u);
    const SearchResult behind = searchBackward(query, book.data(), uint32_t(book.size()), 2);
    EXPECT_TRUE(behind.match.found);
    EXPECT_TRUE(behind.wrapped);
    EXPECT_EQ(behind.match.start, 2u);

    const SearchQuery absent = queryOf(cp1251Of("пёс"), false);
    EXPECT_FALSE(searchForward(absent, book.data(), uint32_t(book.size()), 3).match.found);
    EXPECT_FALSE(searchBackward(absent, book.data(), uint32_t(book.size()), 3).match.found);
}

TEST(Search, ForwardMatchesNeverOverlapWhileBackwardTakesTheNearestStart)
{
    const Bytes book = cp1251Of("аааа");
    const SearchQuery query = queryOf(cp1251Of("аа"), false);
    EXPECT_EQ(searchForward(query, book.data(), 4, 2).match.start, 2u);
    EXPECT_EQ(searchBackward(query, book.data(), 4, 2).match.start, 1u);
    EXPECT_FALSE(findFirst(query, book.data(), 4, 3, 4).found);
}

// The obvious search, position by position, as the judge of the fast one
// on long texts whose matches fall anywhere in the scan's blocks.
TextMatch naiveFirst(const Bytes& query, bool matchCase, const Bytes& book, uint32_t from, bool last)
{
    Bytes items;
    for (uint8_t b : query) {
        const bool blank = isSearchBlank(b);
        if (blank && (items.empty() || items.back() == 0))
            continue;
        items.push_back(blank ? 0 : (matchCase ? b : kFoldTable[b]));
    }
    while (!items.empty() && items.back() == 0)
        items.pop_back();
    TextMatch best = {false, 0, 0};
    for (uint32_t at = last ? 0 : from; at < (last ? from : book.size()); ++at) {
        uint32_t pos = at;
        bool ok = true;
        for (uint8_t item : items) {
            if (pos >= book.size()) {
                ok = false;
                break;
            }
            if (item == 0) {
                ok = isSearchBlank(book[pos]);
                while (pos < book.size() && isSearchBlank(book[pos]))
                    ++pos;
            } else {
                ok = (matchCase ? book[pos] : kFoldTable[book[pos]]) == item;
                ++pos;
            }
            if (!ok)
                break;
        }
        if (ok) {
            best = {true, at, pos - at};
            if (!last)
                break;
        }
    }
    return best;
}

TEST(Search, AgreesWithThePlainSearchOnRandomTexts)
{
    // А а Е е Ё ё б, a space and a line end: few letters, many matches.
    const uint8_t alphabet[] = {0xC0, 0xE0, 0xC5, 0xE5, 0xA8, 0xB8, 0xE1, 0x20, 0x0D, 0x0A};
    std::mt19937 random(14);
    for (int round = 0; round < 200; ++round) {
        Bytes book(1 + random() % 300);
        for (uint8_t& b : book)
            b = alphabet[random() % sizeof alphabet];
        Bytes query(1 + random() % 4);
        for (uint8_t& b : query)
            b = alphabet[random() % 8];
        SearchQuery compiled;
        const bool matchCase = round % 2;
        if (!compileQuery(query.data(), uint32_t(query.size()), matchCase, compiled))
            continue;
        const uint32_t from = uint32_t(random() % (book.size() + 1));
        const uint32_t length = uint32_t(book.size());
        const TextMatch first = findFirst(compiled, book.data(), length, from, length);
        const TextMatch expectedFirst = naiveFirst(query, matchCase, book, from, false);
        const TextMatch last = findLast(compiled, book.data(), length, 0, from);
        const TextMatch expectedLast = naiveFirst(query, matchCase, book, from, true);
        SCOPED_TRACE(testing::Message() << "round " << round << " from " << from);
        EXPECT_EQ(first.found, expectedFirst.found);
        EXPECT_EQ(first.start, expectedFirst.start);
        EXPECT_EQ(first.length, expectedFirst.length);
        EXPECT_EQ(last.found, expectedLast.found);
        EXPECT_EQ(last.start, expectedLast.start);
        EXPECT_EQ(last.length, expectedLast.length);
    }
}

} // namespace
