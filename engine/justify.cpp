/*
 * Turns one screen line into per-byte pixel advances, widening its gaps until the line fills the
 * target width. The caller owns the array: it is set up once, refilled by each prepared line and
 * finally released. Preparation first trims and makes room, then writes natural widths, and only
 * then spreads the leftover pixels over them.
 */
#include "engine/justify.h"

#include <cstdlib>

namespace {

constexpr uint8_t kSpace = 0x20;

bool ensureAdvances(AdvanceArray& advances, uint32_t length)
{
    if (length <= advances.capacity)
        return true;
    // Doubling zero would loop forever, so an empty array starts from the initial size. From 1100,
    // a line of 3000 bytes gets 4400 entries.
    uint64_t capacity = advances.capacity ? advances.capacity : kAdvanceArrayInitial;
    while (capacity < length)
        capacity *= 2;
    if (capacity * sizeof(int32_t) > SIZE_MAX)
        return false;
    void* memory = std::calloc(static_cast<size_t>(capacity), sizeof(int32_t));
    if (!memory)
        return false;
    // The old entries go only once the new block exists, so a failed growth leaves the array
    // usable. Nothing is copied, because the caller rewrites every entry it uses.
    std::free(advances.entries);
    advances.entries = static_cast<int32_t*>(memory);
    advances.capacity = static_cast<uint32_t>(capacity);
    return true;
}

} // namespace

bool initAdvanceArray(AdvanceArray& advances)
{
    advances.entries = static_cast<int32_t*>(std::calloc(kAdvanceArrayInitial, sizeof(int32_t)));
    // Zero capacity after a failure makes the next non-empty line try the allocation again.
    advances.capacity = advances.entries ? kAdvanceArrayInitial : 0;
    return advances.entries != nullptr;
}

void releaseAdvanceArray(AdvanceArray& advances)
{
    std::free(advances.entries);
    advances.entries = nullptr;
    advances.capacity = 0;
}

uint32_t prepareLine(const uint8_t* line, uint32_t length, bool endsParagraph, int32_t targetWidth,
                     const CharWidthTable& widths, AdvanceArray& advances)
{
    if (length == 0)
        return 0;
    while (length > 2 && line[length - 1] == kSpace)
        --length;
    if (!ensureAdvances(advances, length))
        length = advances.capacity;
    if (length == 0)
        return 0;

    int32_t* out = advances.entries;
    int64_t natural = 0;
    for (uint32_t k = 0; k < length; ++k) {
        const uint32_t w = widths.width[line[k]];
        out[k] = static_cast<int32_t>(w);
        natural += static_cast<int32_t>(w);
    }
    if (endsParagraph)
        return length;

    // Leading spaces keep their natural width, so justifying does not shift the indentation.
    uint32_t indent = 0;
    while (indent < length && line[indent] == kSpace)
        ++indent;

    const int64_t extra = int64_t(targetWidth) - natural;
    if (extra <= 0)
        return length;

    // A run of spaces is one gap, counted at its first space.
    uint32_t gaps = 0;
    for (uint32_t k = indent; k < length; ++k) {
        if (line[k] == kSpace && (k == indent || line[k - 1] != kSpace))
            ++gaps;
    }
    if (gaps == 0)
        return length;

    // Handing out one pixel per gap from left to right, round after round,
    // gives each gap the quotient and the leftmost ones the remainder.
    const uint64_t share = uint64_t(extra) / gaps;
    // With 11 extra pixels and 4 gaps, share is 2 and remainder 3, so the gaps grow by 3, 3, 3 and
    // 2.
    uint64_t remainder = uint64_t(extra) % gaps;
    for (uint32_t k = indent; k < length; ++k) {
        // This test must match the counting loop's, or the shares would not add up to the extra
        // width.
        if (line[k] == kSpace && (k == indent || line[k - 1] != kSpace)) {
            uint64_t add = share;
            if (remainder) {
                ++add;
                --remainder;
            }
            out[k] = static_cast<int32_t>(static_cast<uint32_t>(out[k]) + static_cast<uint32_t>(add));
        }
    }
    return length;
}
