// A book's bookmarks: text offsets in book order, no two alike, at most
// kMostBookmarks. The settings file keeps them as its record's extra dwords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kMostBookmarks = 100;

using Bookmarks = std::vector<uint32_t>;

enum class BookmarkAdded { Added, AlreadyThere, Full };

// Puts `offset` in its place in book order; one already there is not added
// twice, and a full list takes none.
BookmarkAdded addBookmark(Bookmarks& bookmarks, uint32_t offset);

// The bookmarks stored for a book, for its text of `textLength` bytes: put
// in book order without repeats, and those past the text's end dropped (the
// book changed since they were made). An empty text keeps only offset 0.
Bookmarks bookmarksForText(Bookmarks stored, uint32_t textLength);

// Where a place goes when the book's text changes its length from
// `oldLength` to `newLength` bytes: the same share of the text.
uint32_t sameShare(uint32_t offset, uint32_t oldLength, uint32_t newLength);

// Every bookmark moved to its same share, repeats that meet made one.
void moveToSameShare(Bookmarks& bookmarks, uint32_t oldLength, uint32_t newLength);
