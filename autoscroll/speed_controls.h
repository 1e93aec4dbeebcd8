// The speed steps and the slider of the toolbar, on the main thread. The
// level lives in gAutoScroll; the slider only shows it.
#pragma once

#include <cstdint>

void scrollFaster();
void scrollSlower();
// The slider moved by the user: its level, at once when running.
void takeSliderLevel(uint32_t level);
// Slider range and position for the current mode, from its remembered level.
void applyModeToSlider();
