// Zero-filled byte buffers that grow in whole steps, shared by the import
// and the layout. Plain C allocation keeps the engine free of any window
// system; a failed allocation is reported, never thrown.
#pragma once

#include <cstdint>

struct ZeroBuffer {
    uint8_t* bytes;
    uint32_t capacity;
};

constexpr uint32_t kGrowStep = 50000;
constexpr uint32_t kHeadroom = 100;

// Returns false, leaving `buffer` empty, when the memory cannot be had.
bool allocZeroBuffer(ZeroBuffer& buffer, uint64_t capacity);
void releaseZeroBuffer(ZeroBuffer& buffer);

// Gives back the memory past `capacity`, which must not be larger than the
// buffer; the bytes kept stay where they are. Kept whole when that fails.
void shrinkZeroBuffer(ZeroBuffer& buffer, uint64_t capacity);

// How much a buffer of `capacity` bytes grows by in one step.
uint64_t zeroBufferStep(uint64_t capacity);

// Makes sure `used + n + kHeadroom` stays below the capacity, replacing the
// buffer by a larger zero-filled one and copying the first `used` bytes
// across. On failure the old buffer is kept as it was and false returned.
bool reserveZeroBuffer(ZeroBuffer& buffer, uint32_t used, uint32_t n);
