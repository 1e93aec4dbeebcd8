// The part of the Unicode decoding done 16 bytes at a time with SSSE3, for
// engine/unicode.cpp; the decoding a word or a unit at a time there is its
// fallback on processors without it, and the reference it must agree with.
#pragma once

#include <cstdint>

#include "engine/codepages.h"

// Where a decoding stands, and what it has counted so far.
struct DecodeState {
    uint32_t read;
    uint32_t written;
    DecodedText counts;
};

// Whether this processor can run decodeVectorBlocks.
bool decodeVectorsAvailable();

// Whether the decoding uses them: set at start from decodeVectorsAvailable.
// The tests turn it off to check the vector path against the other.
extern bool gDecodeVectors;

// Decodes blocks of ASCII and whole two-byte characters, writing each
// block's text with stores that never reach past the bytes the block read, so `out` may be `in` or below it. Stops at the first block
// holding anything else, or 16 bytes before the end, at the start of a
// character. `pairByte` is the decoding's table of one- and two-byte
// characters by their first byte and the byte after it (first one low).
DecodeState decodeVectorBlocks(const uint8_t* in, uint32_t size, uint8_t* out, DecodeState state,
                               const uint8_t* pairByte);

// The same for UTF-16: blocks of units below U+0460 (ASCII, Latin-1 and
// Cyrillic), each block's 8 bytes written with one store. `unitByte` is the
// decoding's table of the bytes of those units.
DecodeState decodeUtf16VectorBlocks(const uint8_t* in, uint32_t size, bool bigEndian, uint8_t* out,
                                    DecodeState state, const uint8_t* unitByte);
