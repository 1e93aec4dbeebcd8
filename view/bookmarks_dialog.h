// The bookmarks dialog: the book's bookmarks in book order, the one nearest
// before the reading line selected; a choice jumps there, Delete removes one.
#pragma once

void onBookmarks();
