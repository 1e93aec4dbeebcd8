#include <algorithm>

#include "autoscroll/speed.h"

std::atomic<ScrollMode> gScrollMode{ScrollMode::Smooth};
std::atomic<uint32_t> gSpeedLevel{20};
uint8_t gSmoothLevel = 20;
uint8_t gHalfScreenLevel = 61;
uint8_t gWaveLevel = 61;
std::atomic<bool> gAutoScrollRunning{false};

uint32_t topLevel(ScrollMode mode)
{
    return mode == ScrollMode::Smooth ? 20 : 61;
}

uint32_t clampLevel(ScrollMode mode, uint32_t level)
{
    return std::clamp<uint32_t>(level, 1, topLevel(mode));
}

uint8_t& rememberedLevel(ScrollMode mode)
{
    switch (mode) {
    case ScrollMode::HalfScreen:
        return gHalfScreenLevel;
    case ScrollMode::Wave:
        return gWaveLevel;
    default:
        return gSmoothLevel;
    }
}
