// The wave's counters: the text line it writes next and the screen row
// (1 = top) it writes it into.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> gWaveNextLine;
extern std::atomic<uint32_t> gWaveRow;

// Puts the wave back in step with the page: the line after the page goes
// into the top row next.
void putWaveInStep();
