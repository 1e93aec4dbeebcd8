// A toolbar picture at the window's scale: at a whole multiple of its size
// every pixel becomes a square block (no blur), at any other scale the
// pixels are blended from their four neighbours.
#pragma once

#include <windows.h>

// A new 32-bit picture `width` x `height` made from `source`; nullptr when
// it could not be made. The caller deletes it.
HBITMAP scaledPicture(HBITMAP source, int width, int height);
