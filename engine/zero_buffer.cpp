#include "engine/zero_buffer.h"

#include <cstdlib>
#include <cstring>

bool allocZeroBuffer(ZeroBuffer& buffer, uint64_t capacity)
{
    buffer.bytes = nullptr;
    buffer.capacity = 0;
    if (capacity == 0 || capacity > UINT32_MAX)
        return false;
    void* memory = std::calloc(static_cast<size_t>(capacity), 1);
    if (!memory)
        return false;
    buffer.bytes = static_cast<uint8_t*>(memory);
    buffer.capacity = static_cast<uint32_t>(capacity);
    return true;
}

void releaseZeroBuffer(ZeroBuffer& buffer)
{
    std::free(buffer.bytes);
    buffer.bytes = nullptr;
    buffer.capacity = 0;
}

void shrinkZeroBuffer(ZeroBuffer& buffer, uint64_t capacity)
{
    if (capacity == 0 || capacity >= buffer.capacity)
        return;
    // realloc keeps the bytes, wherever the block ends up.
    void* memory = std::realloc(buffer.bytes, static_cast<size_t>(capacity));
    if (!memory)
        return;
    buffer.bytes = static_cast<uint8_t*>(memory);
    buffer.capacity = static_cast<uint32_t>(capacity);
}

uint64_t zeroBufferStep(uint64_t capacity)
{
    // Steps of kGrowStep, but a large buffer takes a quarter of its size in
    // whole steps at once: growing a 100 MB text by 50000 bytes at a time
    // would copy it thousands of times.
    const uint64_t step = capacity / 4 / kGrowStep * kGrowStep;
    return step < kGrowStep ? kGrowStep : step;
}

bool reserveZeroBuffer(ZeroBuffer& buffer, uint32_t used, uint32_t n)
{
    const uint64_t needed = uint64_t(used) + n + kHeadroom;
    if (needed < buffer.capacity)
        return true;

    const uint64_t step = zeroBufferStep(buffer.capacity);
    uint64_t capacity = buffer.capacity;
    while (needed >= capacity)
        capacity += step;

    ZeroBuffer larger;
    if (!allocZeroBuffer(larger, capacity))
        return false;
    if (used)
        std::memcpy(larger.bytes, buffer.bytes, used);
    releaseZeroBuffer(buffer);
    buffer = larger;
    return true;
}
