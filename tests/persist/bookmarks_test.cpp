/*
 * Pins down how a sorted list of bookmark positions grows, is cleaned against a text's length, and
 * is rescaled when that length changes. Each test compares whole lists, so order and repeats count
 * as much as the values.
 */
#include <gtest/gtest.h>

#include "persist/bookmarks.h"

namespace {

TEST(Bookmarks, AddKeepsBookOrderOneALineAndAtMostAHundred)
{
    Bookmarks marks;
    EXPECT_EQ(addBookmark(marks, 500), BookmarkAdded::Added);
    EXPECT_EQ(addBookmark(marks, 20), BookmarkAdded::Added);
    EXPECT_EQ(addBookmark(marks, 900), BookmarkAdded::Added);
    EXPECT_EQ(addBookmark(marks, 500), BookmarkAdded::AlreadyThere);
    EXPECT_EQ(addBookmark(marks, 0), BookmarkAdded::Added);
    EXPECT_EQ(marks, (Bookmarks{0, 20, 500, 900}));

    // The full list runs 10, 20, 30 and so on; 5 would go before its first entry and 100000 after
    // its last, and neither may push one out.
    Bookmarks full;
    for (uint32_t k = 0; k < kMostBookmarks; ++k)
        ASSERT_EQ(addBookmark(full, 10 * k + 10), BookmarkAdded::Added);
    const Bookmarks hundred = full;
    EXPECT_EQ(addBookmark(full, 5), BookmarkAdded::Full);
    EXPECT_EQ(addBookmark(full, 100000), BookmarkAdded::Full);
    // One already there is no 101st.
    EXPECT_EQ(addBookmark(full, 30), BookmarkAdded::AlreadyThere);
    EXPECT_EQ(full, hundred);
}

TEST(Bookmarks, StoredOnesAreOrderedAndThosePastTheTextDropped)
{
    // A position must lie below the length: of 100 bytes, 99 stays and 100 goes. Position 0 stays
    // even in an empty text.
    const struct {
        Bookmarks stored;
        uint32_t length;
        Bookmarks kept;
    } rows[] = {
        {{}, 100, {}},
        {{10, 50, 99}, 100, {10, 50, 99}},
        {{10, 100, 250}, 100, {10}},       // the book became shorter
        {{70, 10, 70, 40}, 100, {10, 40, 70}}, // written by another tool
        {{0, 5}, 0, {0}},
        {{0xFFFFFFFF, 3}, 0xFFFFFFFF, {3}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bookmarksForText(row.stored, row.length), row.kept) << row.length;
}

TEST(Bookmarks, AChangeOfLengthKeepsEachOnesShare)
{
    // Shares round down: 999 * 1800 / 1000 is 1798.2, so 1798, and the way back gives 998.9, so
    // 998. A round trip can thus lose one.
    const struct {
        Bookmarks before;
        uint32_t oldLength;
        uint32_t newLength;
        Bookmarks after;
    } rows[] = {
        {{0, 100, 999}, 1000, 1000, {0, 100, 999}},
        {{0, 100, 999}, 1000, 1800, {0, 180, 1798}},
        {{0, 180, 1798}, 1800, 1000, {0, 100, 998}},
        {{10, 11, 12}, 1000, 100, {1}}, // met on one place: one bookmark
        // Books of gigabytes: no overflow on the way.
        {{4000000000u}, 4000000001u, 2000000000u, {1999999999u}},
    };
    for (const auto& row : rows) {
        Bookmarks marks = row.before;
        moveToSameShare(marks, row.oldLength, row.newLength);
        EXPECT_EQ(marks, row.after) << row.oldLength << " to " << row.newLength;
    }
    // An old length of 0 has no share to take, so the position comes back unchanged.
    EXPECT_EQ(sameShare(77, 0, 500), 77u);
}

} // namespace
