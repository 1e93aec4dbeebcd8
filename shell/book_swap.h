// The one way a text comes on screen: an opened book, a book read again in
// another encoding, beside its old text or in its room, and the welcome
// text. A swap puts the new text on screen whole, with its layout and the
// book's path, name and key, or leaves the old one as it was.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/line_table.h"

// A text and its layout, made together before they go on screen.
struct LoadedBook {
    DocumentText text;
    LineTable table;
    uint32_t width; // the layout width of `table`
    uint32_t fileSize;
    TextEncoding encoding;
};

// Where the reading line of the incoming text is.
enum class Placement {
    Saved, // the place saved for the book, or its start
    Kept,  // the place on screen; across a change of the text's length, its share
    Start,
};

// A text for the screen and whose it is. Without a path it is no book.
struct Incoming {
    LoadedBook book;
    const char* path;
    const char* name;
    uint32_t encodingChoice; // what the book's record keeps
    Placement placement;
};

// With `ready`, a text read beside the one on screen. With `readInItsRoom`,
// the text on screen goes first and the function reads the new one into its
// room; false when it cannot. With neither, or when that read fails, the
// welcome text comes.
struct SwapRequest {
    Incoming* ready = nullptr;
    std::function<bool(Incoming&)> readInItsRoom;
    // The place of the book on screen is saved first, under its own key.
    bool saveLeaving = false;
};

void swapBook(const SwapRequest& request);
