#include "engine/line_table.h"

#include "engine/zero_buffer.h"

#include <cstring>

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kHyphen = 0x2D;

class StartWriter {
public:
    explicit StartWriter(ZeroBuffer& buffer) : buffer_(buffer) {}

    bool record(uint32_t start)
    {
        // The cell to be written sits behind the count and the starts so far.
        const uint32_t cellOffset = 4 * (count_ + 1);
        if (uint64_t(cellOffset) + 4 + kHeadroom >= buffer_.capacity &&
            !reserveZeroBuffer(buffer_, cellOffset, 4))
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

private:
    uint32_t* cells() { return reinterpret_cast<uint32_t*>(buffer_.bytes); }

    ZeroBuffer& buffer_;
    uint32_t count_ = 0;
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

bool breakLines(const uint8_t* text, uint32_t length, const CharWidthTable& widths,
                uint32_t widthLimit, StartWriter& starts)
{
    uint32_t lineStartAt = 0;
    uint32_t width = 0;
    uint32_t i = 0;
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

} // namespace

LineTable layoutLines(const uint8_t* text, uint32_t length, const CharWidthTable& widths,
                      uint32_t widthLimit)
{
    LineTable table = {};
    ZeroBuffer buffer;
    if (!allocZeroBuffer(buffer, kLineTableInitialBytes))
        return table;

    StartWriter starts(buffer);
    if (!starts.record(0) || !breakLines(text, length, widths, widthLimit, starts)) {
        releaseZeroBuffer(buffer);
        return table;
    }
    starts.finish();

    table.cells = reinterpret_cast<uint32_t*>(buffer.bytes);
    table.capacity = buffer.capacity;
    return table;
}

void releaseLineTable(LineTable& table)
{
    ZeroBuffer buffer = {reinterpret_cast<uint8_t*>(table.cells), table.capacity};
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
