#include "engine/codepages.h"

#include "engine/codepage_tables.inc"
#include "engine/parallel.h"

namespace {

void convertBytes(uint8_t* text, uint32_t length, const uint8_t* table)
{
    // Four bytes a round keeps the loads independent of one another.
    uint32_t k = 0;
    for (; k + 4 <= length; k += 4) {
        const uint8_t a = table[text[k]];
        const uint8_t b = table[text[k + 1]];
        const uint8_t c = table[text[k + 2]];
        const uint8_t d = table[text[k + 3]];
        text[k] = a;
        text[k + 1] = b;
        text[k + 2] = c;
        text[k + 3] = d;
    }
    for (; k < length; ++k)
        text[k] = table[text[k]];
}

} // namespace

void convertCodePage(uint8_t* text, uint32_t length, TextEncoding encoding)
{
    const uint8_t* table;
    switch (encoding) {
    case TextEncoding::Ascii:
        table = kCp866ToCp1251;
        break;
    case TextEncoding::Koi8r:
        table = kKoi8rToCp1251;
        break;
    default:
        return;
    }
    // Each byte maps on its own, so the text may be cut anywhere.
    const unsigned pieces = piecesFor(length);
    auto work = [=](unsigned piece) {
        const uint32_t from = uint32_t(uint64_t(length) * piece / pieces);
        const uint32_t to = uint32_t(uint64_t(length) * (piece + 1) / pieces);
        convertBytes(text + from, to - from, table);
    };
    forEachPiece(pieces, work);
}
