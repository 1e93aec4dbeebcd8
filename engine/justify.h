// Per-byte pixel advances that stretch one screen line between the margins.
#pragma once

#include <cstdint>

#include "engine/line_table.h"

// Advances of the line last prepared, handed to ExtTextOutA. It starts with
// room for 1100 bytes and grows when a longer line comes (a font of one- or
// two-pixel characters on a very wide view), so every byte of a line has
// its entry.
struct AdvanceArray {
    int32_t* entries;
    uint32_t capacity; // entries
};

constexpr uint32_t kAdvanceArrayInitial = 1100;

bool initAdvanceArray(AdvanceArray& advances);
void releaseAdvanceArray(AdvanceArray& advances);

// Fills `advances` for the line and returns the length to draw (trailing
// spaces dropped, the first two bytes kept). Lines that do not end their
// paragraph and have a gap are justified to `targetWidth`. Should the array
// fail to grow for an extremely long line, only the bytes it holds are
// prepared and their count returned.
uint32_t prepareLine(const uint8_t* line, uint32_t length, bool endsParagraph, int32_t targetWidth,
                     const CharWidthTable& widths, AdvanceArray& advances);
