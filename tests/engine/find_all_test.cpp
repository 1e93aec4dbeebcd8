#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "engine/find_all.h"
#include "engine/search.h"

namespace {

SearchQuery queryOf(const std::string& text, bool matchCase)
{
    SearchQuery query;
    EXPECT_TRUE(compileQuery(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), matchCase, query));
    return query;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The matches F3 steps through from the start until it goes round.
std::vector<std::pair<uint32_t, uint32_t>> f3Chain(const SearchQuery& query, const std::string& book)
{
    std::vector<std::pair<uint32_t, uint32_t>> chain;
    uint32_t from = 0;
    for (;;) {
        const SearchResult r = searchForward(query, bytes(book), uint32_t(book.size()), from);
        if (!r.match.found || r.wrapped)
            return chain;
        chain.emplace_back(r.match.start, r.match.length);
        from = r.match.start + r.match.length;
    }
}

std::vector<std::pair<uint32_t, uint32_t>> listed(const SearchQuery& query, const std::string& book, uint32_t piece,
                                                  size_t limit = kMaxListedMatches + 1)
{
    std::vector<std::pair<uint32_t, uint32_t>> all;
    const size_t count = findAllMatches(query, bytes(book), uint32_t(book.size()), limit, piece, nullptr,
                                        [&](const TextMatch* m, size_t n) {
                                            EXPECT_GT(n, 0u);
                                            for (size_t i = 0; i < n; ++i) {
                                                EXPECT_TRUE(m[i].found);
                                                all.emplace_back(m[i].start, m[i].length);
                                            }
                                        });
    EXPECT_EQ(count, all.size());
    return all;
}

struct Case {
    const char* book;
    const char* query;
    bool matchCase;
    std::vector<std::pair<uint32_t, uint32_t>> expected;
};

// Matches that touch, overlap as text, fold, and blank runs that span lines.
const Case kCases[] = {
    {"abc abc abc", "abc", false, {{0, 3}, {4, 3}, {8, 3}}},
    {"aaaaa", "aa", false, {{0, 2}, {2, 2}}},
    {"Ab ab AB", "ab", false, {{0, 2}, {3, 2}, {6, 2}}},
    {"Ab ab AB", "ab", true, {{3, 2}}},
    {"one  \r\n two one two", "one two", false, {{0, 11}, {12, 7}}},
    {"\xC0\xE1\xE2 \xE0\xC1\xC2", "\xE0\xE1\xE2", false, {{0, 3}, {4, 3}}}, // Абв абв in Windows-1251
    {"nothing here", "zz", false, {}},
    {"", "a", false, {}},
};

TEST(FindAll, ListsTheMatchesF3VisitsWhateverThePieceSize)
{
    for (const Case& c : kCases) {
        const SearchQuery query = queryOf(c.query, c.matchCase);
        const std::string book = c.book;
        ASSERT_EQ(f3Chain(query, book), c.expected) << c.book << " / " << c.query;
        for (uint32_t piece = 1; piece <= book.size() + 1; ++piece)
            EXPECT_EQ(listed(query, book, piece), c.expected) << c.book << " / " << c.query << " piece " << piece;
    }
}

TEST(FindAll, AgreesWithF3OnRandomTextsAcrossPieceEdges)
{
    std::mt19937 random(7);
    const char letters[] = "ab \r\n";
    for (int round = 0; round < 200; ++round) {
        std::string book(size_t(random() % 300), ' ');
        for (char& ch : book)
            ch = letters[random() % 5];
        const char* queries[] = {"a", "ab", "a b", "ba a", "bb"};
        const SearchQuery query = queryOf(queries[round % 5], false);
        const auto expected = f3Chain(query, book);
        for (uint32_t piece : {1u, 2u, 3u, 7u, 64u})
            ASSERT_EQ(listed(query, book, piece), expected) << "round " << round << " piece " << piece;
    }
}

TEST(FindAll, StopsAtTheLimitWithTheFirstMatches)
{
    std::string book;
    for (int i = 0; i < 50; ++i)
        book += "x-";
    const SearchQuery query = queryOf("x", false);
    for (size_t limit : {size_t(1), size_t(17), size_t(50), size_t(80)}) {
        const auto all = listed(query, book, 8, limit);
        ASSERT_EQ(all.size(), std::min<size_t>(limit, 50));
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i].first, 2 * i);
    }
}

TEST(FindAll, ACancelStopsBeforeTheNextPiece)
{
    const std::string book(1000, 'x');
    const SearchQuery query = queryOf("x", false);
    std::atomic<bool> cancel{false};
    int batches = 0;
    const size_t count = findAllMatches(query, bytes(book), uint32_t(book.size()), 5000, 100, &cancel,
                                        [&](const TextMatch*, size_t) {
                                            ++batches;
                                            cancel = true;
                                        });
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(count, 100u);
    cancel = true;
    EXPECT_EQ(findAllMatches(query, bytes(book), uint32_t(book.size()), 5000, 100, &cancel, nullptr), 0u);
}

} // namespace
