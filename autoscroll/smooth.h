// Smooth: the page creeps up one pixel per tick, drawn from the timer thread.
#pragma once

// Timer thread, with the paint guard at 2.
void smoothTick();
