#include "engine/line_table.h"

#include "engine/parallel.h"
#include "engine/zero_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kHyphen = 0x2D;

// The capacity the one-thread layout ends with after `count` starts, so
// that a table joined from pieces is the same table.
uint64_t capacityForStarts(uint32_t count)
{
    const uint64_t lastCellNeeds = 4 * uint64_t(count) + 4 + kHeadroom;
    uint64_t capacity = kLineTableInitialBytes;
    while (lastCellNeeds >= capacity)
        capacity += zeroBufferStep(capacity);
    return capacity;
}

// The starts of the lines of [from, to), written behind a count cell.
class StartWriter {
public:
    StartWriter(ZeroBuffer& buffer, uint32_t from, uint32_t to) : buffer_(buffer), from_(from), to_(to) {}

    bool record(uint32_t start)
    {
        // The cell to be written sits behind the count and the starts so far.
        const uint32_t cellOffset = 4 * (count_ + 1);
        if (uint64_t(cellOffset) + 4 + kHeadroom >= buffer_.capacity && !grow(start, cellOffset))
            return false;
        cells()[count_ + 1] = start;
        ++count_;
        return true;
    }

    void finish()
    {
        cells()[count_ + 1] = 0;
        cells()[0] = 4 * (count_ + 1);
    }

    uint32_t count() const { return count_; }

private:
    uint32_t* cells() { return reinterpret_cast<uint32_t*>(buffer_.bytes); }

    // The first time the table fills, the lines so far tell how many the
    // whole text has: it grows once to that and an eighth more, instead of
    // a quarter at a time, each step a copy of all the starts.
    bool grow(uint32_t start, uint32_t used)
    {
        if (!guessed_ && start > from_) {
            guessed_ = true;
            const uint64_t guess = uint64_t(count_) * (to_ - from_) / (start - from_) * 9 / 8 + 1024;
            const uint64_t capacity = capacityForStarts(uint32_t(std::min<uint64_t>(guess, UINT32_MAX / 8)));
            ZeroBuffer larger;
            if (capacity > buffer_.capacity && capacity <= UINT32_MAX && allocZeroBuffer(larger, capacity)) {
                std::memcpy(larger.bytes, buffer_.bytes, used);
                releaseZeroBuffer(buffer_);
                buffer_ = larger;
                return true;
            }
        }
        return reserveZeroBuffer(buffer_, used, 4);
    }

    ZeroBuffer& buffer_;
    uint32_t from_;
    uint32_t to_;
    uint32_t count_ = 0;
    bool guessed_ = false;
};

bool onlySpaces(const uint8_t* text, uint32_t from, uint32_t to)
{
    for (uint32_t k = from; k < to; ++k) {
        if (text[k] != kSpace)
            return false;
    }
    return true;
}

// Where the next line starts when byte `p` overflows the line that starts
// at `lineStart`.
uint32_t findBreak(const uint8_t* text, uint32_t length, uint32_t lineStart, uint32_t p)
{
    if (p == lineStart)
        return p + 1;
    uint32_t q = p;
    for (;;) {
        if (text[q] == kSpace) {
            if (onlySpaces(text, lineStart, q))
                return p; // indentation is no break point
            if (q + 1 < length && text[q + 1] == kSpace)
                return q + 2;
            return q + 1;
        }
        --q;
        if (q == lineStart)
            return p;
        if (text[q] == kHyphen)
            return q + 1;
    }
}

// 0x80 in each byte of `eight` that equals `b`, and nothing else: no
// borrow runs from one byte into the next.
uint64_t bytesEqual(uint64_t eight, uint8_t b)
{
    const uint64_t x = eight ^ (0x0101010101010101ull * b);
    const uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low) + low) | x | low);
}

// findBreak's answer, eight bytes back at a time: the last space at or
// before `p`, or hyphen before it, is found from a mask of both instead of
// a branch for every byte.
uint32_t findBreakWide(const uint8_t* text, uint32_t length, uint32_t lineStart, uint32_t p)
{
    uint32_t w = p; // the window is the eight bytes that end here
    uint64_t hyphenMask = 0x00FFFFFFFFFFFFFFull; // not the byte at p
    while (w >= lineStart + 8) {
        uint64_t eight;
        std::memcpy(&eight, text + w - 7, 8);
        const uint64_t spaces = bytesEqual(eight, kSpace);
        const uint64_t either = spaces | (bytesEqual(eight, kHyphen) & hyphenMask);
        if (either) {
            const uint32_t x = w - 7 + uint32_t((63 - __builtin_clzll(either)) >> 3);
            if (!((spaces >> (8 * (x - (w - 7)))) & 0x80))
                return x + 1;
            if (onlySpaces(text, lineStart, x))
                return p;
            return x + 1 < length && text[x + 1] == kSpace ? x + 2 : x + 1;
        }
        w -= 8;
        hyphenMask = ~0ull;
    }
    // The last few bytes after the line's first, one at a time.
    for (uint32_t x = w; x > lineStart; --x) {
        if (text[x] == kSpace) {
            if (onlySpaces(text, lineStart, x))
                return p;
            return x + 1 < length && text[x + 1] == kSpace ? x + 2 : x + 1;
        }
        if (x < p && text[x] == kHyphen)
            return x + 1;
    }
    return p == lineStart ? p + 1 : p;
}

bool hasCarriageReturn(uint64_t eight)
{
    // The classic test for a zero byte, applied to the bytes xor CR; it never
    // misses one.
    const uint64_t x = eight ^ 0x0D0D0D0D0D0D0D0Dull;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Adds the widths of eight bytes. 64 bits cannot wrap here, so a sum not
// above the limit means that no partial sum was above it either.
uint64_t widthOfEight(const CharWidthTable& widths, uint64_t eight)
{
    const uint32_t* w = widths.width;
    return (uint64_t(w[eight & 0xFF]) + w[(eight >> 8) & 0xFF]) +
           (uint64_t(w[(eight >> 16) & 0xFF]) + w[(eight >> 24) & 0xFF]) +
           (uint64_t(w[(eight >> 32) & 0xFF]) + w[(eight >> 40) & 0xFF]) +
           (uint64_t(w[(eight >> 48) & 0xFF]) + w[eight >> 56]);
}

// Records the starts of the lines after the first in [from, length), where
// `from` begins a line.
bool breakLines(const uint8_t* text, uint32_t from, uint32_t length, const CharWidthTable& widths,
                uint32_t widthLimit, StartWriter& starts)
{
    uint32_t lineStartAt = from;
    uint32_t width = 0;
    uint32_t i = from;
    while (i < length) {
        // Most of a line is neither a CR nor near the limit: take those
        // bytes eight at a time, off the one-add-per-byte dependency chain.
        while (length - i >= 8) {
            uint64_t eight;
            std::memcpy(&eight, text + i, 8);
            if (hasCarriageReturn(eight))
                break;
            const uint64_t wider = width + widthOfEight(widths, eight);
            if (wider > widthLimit)
                break;
            width = uint32_t(wider);
            i += 8;
        }
        if (i >= length)
            break;

        const uint8_t b = text[i];
        if (b == kCr && i + 1 < length && text[i + 1] == kLf) {
            i += 2;
            if (i >= length)
                break;
            if (!starts.record(i))
                return false;
            lineStartAt = i;
            width = 0;
            continue;
        }
        width += widths.width[b];
        if (width <= widthLimit) {
            ++i;
            continue;
        }
        const uint32_t next = findBreak(text, length, lineStartAt, i);
        if (!starts.record(next))
            return false;
        lineStartAt = next;
        width = 0;
        i = next;
    }
    return true;
}

// The widths of every two bytes, the first byte low: a text is measured
// two bytes a lookup, half the loads of the byte-by-byte sums.
struct PairWidths {
    uint16_t width[65536];
};

// Null when a width is too large for a pair to fit 16 bits, or no memory.
PairWidths* makePairWidths(const CharWidthTable& widths)
{
    for (uint32_t b = 0; b < 256; ++b) {
        if (widths.width[b] > 0x7FFF)
            return nullptr;
    }
    auto* pairs = static_cast<PairWidths*>(std::malloc(sizeof(PairWidths)));
    if (!pairs)
        return nullptr;
    for (uint32_t k = 0; k < 65536; ++k)
        pairs->width[k] = uint16_t(widths.width[k & 0xFF] + widths.width[k >> 8]);
    return pairs;
}

uint32_t nextCr(const uint8_t* text, uint32_t from, uint32_t length)
{
    const void* cr = from < length ? std::memchr(text + from, kCr, length - from) : nullptr;
    return cr ? uint32_t(static_cast<const uint8_t*>(cr) - text) : length;
}

// The same lines as breakLines, the next CR found once for every line up
// to it and the bytes before it summed eight at a time from the pairs.
bool breakLinesByPairs(const uint8_t* text, uint32_t from, uint32_t length, const CharWidthTable& widths,
                       const PairWidths& pairs, uint32_t widthLimit, StartWriter& starts)
{
    const uint16_t* pw = pairs.width;
    uint32_t lineStartAt = from;
    uint32_t width = 0;
    uint32_t i = from;
    uint32_t cr = nextCr(text, from, length);
    while (i < length) {
        // Four sums of 16 bits cannot wrap 32, so a sum not above the limit
        // means that no partial sum was above it either.
        while (cr - i >= 8) {
            uint32_t low, high;
            std::memcpy(&low, text + i, 4);
            std::memcpy(&high, text + i + 4, 4);
            const uint32_t wider =
                width + (uint32_t(pw[low & 0xFFFF]) + pw[low >> 16]) + (uint32_t(pw[high & 0xFFFF]) + pw[high >> 16]);
            if (wider > widthLimit) {
                // The byte that overflows is among these eight: halve them
                // down to it.
                const uint32_t four = width + pw[low & 0xFFFF] + pw[low >> 16];
                uint32_t pair;
                if (four <= widthLimit) {
                    width = four;
                    i += 4;
                    pair = high;
                } else {
                    pair = low;
                }
                const uint32_t two = width + pw[pair & 0xFFFF];
                if (two <= widthLimit) {
                    width = two;
                    i += 2;
                    pair >>= 16;
                }
                if (width + widths.width[pair & 0xFF] <= widthLimit)
                    ++i;
                const uint32_t next = findBreakWide(text, length, lineStartAt, i);
                if (!starts.record(next))
                    return false;
                lineStartAt = next;
                width = 0;
                i = next;
                continue;
            }
            width = wider;
            i += 8;
        }
        if (i >= length)
            break;

        const uint8_t b = text[i];
        if (i == cr) {
            if (i + 1 < length && text[i + 1] == kLf) {
                i += 2;
                if (i >= length)
                    break;
                if (!starts.record(i))
                    return false;
                cr = nextCr(text, i, length);
                lineStartAt = i;
                width = 0;
                continue;
            }
            cr = nextCr(text, i + 1, length); // a lone CR is measured like any byte
        }
        width += widths.width[b];
        if (width <= widthLimit) {
            ++i;
            continue;
        }
        const uint32_t next = findBreakWide(text, length, lineStartAt, i);
        if (!starts.record(next))
            return false;
        lineStartAt = next;
        width = 0;
        i = next;
        if (cr < i)
            cr = nextCr(text, i, length);
    }
    return true;
}

bool breakLinesOf(const uint8_t* text, uint32_t from, uint32_t length, const CharWidthTable& widths,
                  const PairWidths* pairs, uint32_t widthLimit, StartWriter& starts)
{
    return pairs ? breakLinesByPairs(text, from, length, widths, *pairs, widthLimit, starts)
                 : breakLines(text, from, length, widths, widthLimit, starts);
}

// The first line start at or after `from` that follows a CR LF, or
// `length` when none does. A line always starts after a CR LF, whatever
// came before it, so the text can be laid out from there on its own.
uint32_t paragraphStartFrom(const uint8_t* text, uint32_t length, uint32_t from)
{
    uint32_t k = from;
    while (k + 2 < length) {
        const void* cr = std::memchr(text + k, kCr, length - 2 - k);
        if (!cr)
            break;
        k = uint32_t(static_cast<const uint8_t*>(cr) - text);
        if (text[k + 1] == kLf)
            return k + 2;
        ++k;
    }
    return length;
}

struct PieceLayout {
    const uint8_t* text;
    const CharWidthTable* widths;
    const PairWidths* pairs;
    uint32_t widthLimit;
    uint32_t cuts[kMaxWorkThreads + 1];
    ZeroBuffer buffers[kMaxWorkThreads];
    uint32_t counts[kMaxWorkThreads];
    bool ok[kMaxWorkThreads];

    void layOut(unsigned piece)
    {
        const uint32_t from = cuts[piece];
        const uint32_t to = cuts[piece + 1];
        ok[piece] = true;
        counts[piece] = 0;
        buffers[piece] = {};
        if (from == to)
            return;
        StartWriter starts(buffers[piece], from, to);
        ok[piece] = allocZeroBuffer(buffers[piece], kLineTableInitialBytes) && starts.record(from) &&
                    breakLinesOf(text, from, to, *widths, pairs, widthLimit, starts);
        counts[piece] = starts.count();
    }
};

LineTable joinPieces(PieceLayout& layout, unsigned pieces)
{
    LineTable table = {};
    bool ok = true;
    uint64_t total = 0;
    for (unsigned piece = 0; piece < pieces; ++piece) {
        ok = ok && layout.ok[piece];
        total += layout.counts[piece];
    }
    ZeroBuffer joined = {};
    if (ok && total <= UINT32_MAX / 4 && allocZeroBuffer(joined, capacityForStarts(uint32_t(total)))) {
        uint32_t* cells = reinterpret_cast<uint32_t*>(joined.bytes);
        uint32_t* next = cells + 1;
        // Each piece's starts go as soon as they are copied, so the pieces
        // and the joined table are never all held at once.
        for (unsigned piece = 0; piece < pieces; ++piece) {
            const uint32_t count = layout.counts[piece];
            if (count)
                std::memcpy(next, reinterpret_cast<uint32_t*>(layout.buffers[piece].bytes) + 1, 4 * size_t(count));
            next += count;
            releaseZeroBuffer(layout.buffers[piece]);
        }
        *next = 0;
        cells[0] = 4 * (uint32_t(total) + 1);
        table.cells = cells;
        table.capacity = joined.capacity;
    }
    for (unsigned piece = 0; piece < pieces; ++piece)
        releaseZeroBuffer(layout.buffers[piece]);
    return table;
}

LineTable layoutInPieces(const uint8_t* text, uint32_t length, const CharWidthTable& widths,
                         const PairWidths* pairs, uint32_t widthLimit, unsigned pieces)
{
    PieceLayout layout;
    layout.text = text;
    layout.widths = &widths;
    layout.pairs = pairs;
    layout.widthLimit = widthLimit;
    layout.cuts[0] = 0;
    for (unsigned piece = 1; piece < pieces; ++piece) {
        const uint32_t even = uint32_t(uint64_t(length) * piece / pieces);
        const uint32_t from = even > layout.cuts[piece - 1] ? even : layout.cuts[piece - 1];
        layout.cuts[piece] = paragraphStartFrom(text, length, from);
    }
    layout.cuts[pieces] = length;
    auto work = [&layout](unsigned piece) { layout.layOut(piece); };
    forEachPiece(pieces, work);
    return joinPieces(layout, pieces);
}

} // namespace

uint32_t gPairWidthsFrom = 1u << 20;

namespace {

LineTable layoutWith(const uint8_t* text, uint32_t length, const CharWidthTable& widths, const PairWidths* pairs,
                     uint32_t widthLimit)
{
    const unsigned pieces = piecesFor(length);
    if (pieces > 1)
        return layoutInPieces(text, length, widths, pairs, widthLimit, pieces);

    LineTable table = {};
    ZeroBuffer buffer;
    if (!allocZeroBuffer(buffer, kLineTableInitialBytes))
        return table;

    StartWriter starts(buffer, 0, length);
    if (!starts.record(0) || !breakLinesOf(text, 0, length, widths, pairs, widthLimit, starts)) {
        releaseZeroBuffer(buffer);
        return table;
    }
    starts.finish();
    // The table ends with the capacity that growing a quarter at a time
    // gives, whatever the guess was.
    const uint64_t capacity = capacityForStarts(starts.count());
    if (buffer.capacity > capacity)
        shrinkZeroBuffer(buffer, capacity);
    ZeroBuffer exact;
    if (buffer.capacity != capacity && allocZeroBuffer(exact, capacity)) {
        std::memcpy(exact.bytes, buffer.bytes, 4 * (size_t(starts.count()) + 2));
        releaseZeroBuffer(buffer);
        buffer = exact;
    }

    table.cells = reinterpret_cast<uint32_t*>(buffer.bytes);
    table.capacity = buffer.capacity;
    return table;
}

} // namespace

LineTable layoutLines(const uint8_t* text, uint32_t length, const CharWidthTable& widths,
                      uint32_t widthLimit)
{
    // Below 2^31 no sum of a line and eight widths wraps, in either way.
    PairWidths* pairs = length >= gPairWidthsFrom && widthLimit < (1u << 31) ? makePairWidths(widths) : nullptr;
    LineTable table = layoutWith(text, length, widths, pairs, widthLimit);
    std::free(pairs);
    return table;
}

void releaseLineTable(LineTable& table)
{
    ZeroBuffer buffer = {reinterpret_cast<uint8_t*>(table.cells), table.capacity};
    if (table.capacity != 0)
        releaseZeroBuffer(buffer);
    table.cells = nullptr;
    table.capacity = 0;
}

ScreenLine screenLine(const LineTable& table, const DocumentText& text, uint32_t line)
{
    ScreenLine result = {};
    result.start = lineStart(table, line);
    const uint32_t next = table.cells[2 + line];
    const bool last = next == 0;
    const uint32_t end = last ? text.length : next;
    result.length = end - result.start;
    if (result.length >= 2 && text.bytes[end - 2] == kCr && text.bytes[end - 1] == kLf) {
        result.hasCrLf = true;
        result.length -= 2;
    }
    result.endsParagraph = result.hasCrLf || last;
    return result;
}
