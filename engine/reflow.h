// The joining of a book's hard-wrapped lines, piece by piece, for the
// import: the rules, and where a text can be cut so its pieces are joined
// on their own.
#pragma once

#include <cstdint>

#include "engine/document_text.h"
#include "engine/zero_buffer.h"

// How the book ends its lines: CR LF when it has at least one such pair,
// else LF when it has any, else CR. Each of the other two is read as if
// every one of its line ends were a CR LF.
enum class LineEnd { CrLf, Lf, Cr };

bool hasCrLfPair(const uint8_t* bytes, uint32_t size);

// How many times `b` occurs in [from, to).
uint64_t countByte(const uint8_t* from, const uint8_t* to, uint8_t b);

// The bytes of the next piece that the rules look at past a piece's end.
constexpr uint32_t kLookahead = 2;

// One piece of a book's bytes: the whole book, or a part that quietCut
// began and that ends where the next piece begins, followed then by
// kLookahead bytes of it.
struct ReflowPiece {
    const uint8_t* bytes;
    uint32_t length;
    uint32_t lookahead; // 0 for the book's last piece
    bool bookStart;     // the piece begins the book
    bool mayHaveTabs;
    LineEnd lineEnd;
};

// Joins a piece into `out`, at most `room` bytes. The text may be written
// over the piece's own bytes (out <= bytes) as long as it never grows by
// more than `bytes - out`: every TAB grows it by three bytes and every
// bare line end by one, and nothing else does.
bool reflowPiece(const ReflowPiece& piece, uint8_t* out, uint64_t room, uint32_t& written);

// A line start in `bytes` where a text can be cut into pieces joined on
// their own: behind a line that takes a pending paragraph end (it has bytes
// after its last TAB) and before a line that is not empty, so no paragraph
// end is pending there, whatever came before. Runs of empty lines and lines
// ending in a TAB carry one, so no cut falls among them. At least
// kLookahead bytes follow the cut; `length` when there is no such place.
uint32_t quietCut(const uint8_t* bytes, uint32_t length, LineEnd lineEnd);
