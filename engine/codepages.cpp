/*
 * Converts single-byte text to Windows-1251 in place through 256-entry tables and moves single
 * characters between Unicode, UTF-8 and Windows-1251. The in-place conversion picks a table, adds
 * a pair table for a big text, and hands separate ranges of the buffer to the pieces. Those share
 * only read-only tables, so they need no locks.
 */
#include "engine/codepages.h"

#include "engine/codepage_tables.inc"
#include "engine/parallel.h"

#include <cstdlib>
#include <cstring>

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

// Two bytes a lookup, from a table of every pair's two converted bytes
// (the first byte low): half the loads of convertBytes.
void convertPairs(uint8_t* text, uint32_t length, const uint16_t* pairs, const uint8_t* table)
{
    uint32_t k = 0;
    for (; k + 8 <= length; k += 8) {
        uint32_t low, high;
        // memcpy allows any alignment, which matters because a piece may start at an odd address.
        std::memcpy(&low, text + k, 4);
        std::memcpy(&high, text + k + 4, 4);
        const uint32_t a = pairs[low & 0xFFFF] | uint32_t(pairs[low >> 16]) << 16;
        const uint32_t b = pairs[high & 0xFFFF] | uint32_t(pairs[high >> 16]) << 16;
        std::memcpy(text + k, &a, 4);
        std::memcpy(text + k + 4, &b, 4);
    }
    // At most 7 bytes are left, too few for another round.
    convertBytes(text + k, length - k, table);
}

} // namespace

uint32_t gPairConversionFrom = 1u << 20;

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
    uint16_t* pairs = nullptr;
    if (length >= gPairConversionFrom) {
        // When this allocation fails, `pairs` stays null and the pieces fall back to single-byte
        // lookups with the same result.
        pairs = static_cast<uint16_t*>(std::malloc(65536 * sizeof(uint16_t)));
        for (uint32_t k = 0; pairs && k < 65536; ++k)
            pairs[k] = uint16_t(table[k & 0xFF] | table[k >> 8] << 8);
    }
    // Each byte maps on its own, so the text may be cut anywhere.
    const unsigned pieces = piecesFor(length);
    auto work = [=](unsigned piece) {
        // The product needs 64 bits, as length times piece can pass 32. Neighbours compute the
        // same boundary, so no byte is missed or converted twice: 10 bytes in 4 pieces split at 0,
        // 2, 5, 7 and 10.
        const uint32_t from = uint32_t(uint64_t(length) * piece / pieces);
        const uint32_t to = uint32_t(uint64_t(length) * (piece + 1) / pieces);
        if (pairs)
            convertPairs(text + from, to - from, pairs, table);
        else
            convertBytes(text + from, to - from, table);
    };
    forEachPiece(pieces, work);
    // Freed only after forEachPiece, since the pieces read the table through the copied pointer.
    std::free(pairs);
}

std::string cp1251FromUtf8(const char* utf8)
{
    std::string out;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8); *p;) {
        uint32_t cp = *p++;
        if (cp >= 0xC0) {
            const int extra = cp >= 0xE0 ? 2 : 1;
            cp &= extra == 2 ? 0x0F : 0x1F;
            // Each further byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
            // Testing *p stops a sequence cut short at the terminating zero instead of reading
            // past it.
            for (int k = 0; k < extra && *p; ++k)
                cp = cp << 6 | (*p++ & 0x3F);
        }
        out += char(cp1251ByteOf(cp));
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | codePoint >> 6);
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | codePoint >> 12);
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | codePoint >> 18);
        out += char(0x80 | (codePoint >> 12 & 0x3F));
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

bool exactCp1251Byte(uint32_t codePoint, uint8_t& byte)
{
    // 0x98 is answered here because its table entry is 0 and would fail the comparison below.
    if (codePoint < 0x80 || codePoint == 0x98) {
        byte = uint8_t(codePoint);
        return true;
    }
    const uint8_t found = cp1251ByteOf(codePoint);
    // A '?' standing in for a lacking character is below 0x80, and the table comparison rejects a
    // byte that stands for another character. On false, `byte` is left untouched.
    if (found < 0x80 || kCp1251Upper[found - 0x80] != codePoint)
        return false;
    byte = found;
    return true;
}
