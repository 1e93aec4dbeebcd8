// The three modes of hands-free reading, as the settings file stores them.
#pragma once

#include <cstdint>

enum class ScrollMode : uint8_t {
    Smooth = 0,
    HalfScreen = 1,
    Wave = 2,
};
