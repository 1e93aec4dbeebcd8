// Auto-scroll's mode and speed model, and the operations the toolbar, the
// menu and the keys reach it through.
#pragma once

#include <atomic>
#include <cstdint>

enum class ScrollMode : uint8_t {
    Smooth = 0,
    HalfScreen = 1,
    Wave = 2,
};

extern std::atomic<ScrollMode> gScrollMode;
extern std::atomic<uint32_t> gSpeedLevel;
extern uint8_t gSmoothLevel;
extern uint8_t gHalfScreenLevel;
extern uint8_t gWaveLevel;
extern std::atomic<bool> gAutoScrollRunning;

// The highest level of a mode: 20 for Smooth, 61 otherwise.
uint32_t topLevel(ScrollMode mode);
// A level brought into 1 .. topLevel(mode).
uint32_t clampLevel(ScrollMode mode, uint32_t level);
// The remembered level of a mode.
uint8_t& rememberedLevel(ScrollMode mode);

void scrollFaster();
void scrollSlower();
// Slider range and position for the current mode, from its remembered level.
void applyModeToSlider();

// The timer-driven part of auto-scroll; these are the entry points the
// menu, keys, view and toolbar use.
void toggleAutoScroll();
void startStopAutoScroll();
