/*
 * Keeps a book's places as a sorted list without repeats, which the binary search in addBookmark
 * needs. bookmarksForText brings a stored list into that order, and moveToSameShare keeps it when
 * the text changes length.
 */
#include "persist/bookmarks.h"

#include <algorithm>

BookmarkAdded addBookmark(Bookmarks& bookmarks, uint32_t offset)
{
    const auto at = std::lower_bound(bookmarks.begin(), bookmarks.end(), offset);
    if (at != bookmarks.end() && *at == offset)
        return BookmarkAdded::AlreadyThere;
    // Tested after the search, so a place already in a full list is still AlreadyThere.
    if (bookmarks.size() >= kMostBookmarks)
        return BookmarkAdded::Full;
    bookmarks.insert(at, offset);
    return BookmarkAdded::Added;
}

Bookmarks bookmarksForText(Bookmarks stored, uint32_t textLength)
{
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    // A line starts before the end; in an empty text the one line starts at 0.
    const uint32_t end = textLength == 0 ? 1 : textLength;
    stored.erase(std::lower_bound(stored.begin(), stored.end(), end), stored.end());
    return stored;
}

uint32_t sameShare(uint32_t offset, uint32_t oldLength, uint32_t newLength)
{
    if (oldLength == 0)
        return offset;
    // Multiplied in 64 bits, then rounded down: offset 50 of 200 bytes becomes 75 of 300.
    return uint32_t(uint64_t(offset) * newLength / oldLength);
}

void moveToSameShare(Bookmarks& bookmarks, uint32_t oldLength, uint32_t newLength)
{
    // A share never reorders, so the repeats are neighbours.
    for (uint32_t& offset : bookmarks)
        offset = sameShare(offset, oldLength, newLength);
    bookmarks.erase(std::unique(bookmarks.begin(), bookmarks.end()), bookmarks.end());
}
