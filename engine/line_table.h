// Screen lines of one layout: a count cell of 4 * (n + 1), n line starts
// and a terminating 0, as the painting and the auto-scroll steps read them.
#pragma once

#include <cstdint>

#include "engine/document_text.h"

struct CharWidthTable {
    uint32_t width[256];
};

struct LineTable {
    uint32_t* cells;   // null when the layout could not get its memory
    uint32_t capacity; // bytes
};

constexpr uint32_t kLineTableInitialBytes = 100000;

inline uint32_t lineCount(const LineTable& table) { return table.cells[0] / 4 - 1; }
inline uint32_t lineStart(const LineTable& table, uint32_t line) { return table.cells[1 + line]; }

// Breaks `text` into lines no wider than `widthLimit` pixels. A big text is
// laid out in pieces cut at paragraph ends, side by side as gParallel
// allows; the table is the same as on one thread. On failure to get memory,
// in any piece, the returned table has null cells.
LineTable layoutLines(const uint8_t* text, uint32_t length, const CharWidthTable& widths,
                      uint32_t widthLimit);

// A text of at least this many bytes is measured two bytes a lookup, from
// a table of the widths of every pair of bytes made for its layout (1 MB;
// the tests move it to lay out the same text both ways).
extern uint32_t gPairWidthsFrom;

// A table of no capacity owns no memory, and nothing is freed.
void releaseLineTable(LineTable& table);

// One screen line as the painting hands it to the preparation: its first
// byte, its length less a final CR LF, and whether it ends a paragraph (a
// CR LF line, or the text's last line).
struct ScreenLine {
    uint32_t start;
    uint32_t length;
    bool endsParagraph;
    bool hasCrLf;
};

ScreenLine screenLine(const LineTable& table, const DocumentText& text, uint32_t line);
