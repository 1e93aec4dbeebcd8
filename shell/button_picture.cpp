/*
 * Resamples a bitmap to a requested size. The source is first copied out as 32-bit rows, and each
 * target pixel is then computed from that copy, either by picking one source pixel or by mixing up
 * to four, and written straight into the memory of a new DIB section. No state is kept between
 * calls.
 */
#include "shell/button_picture.h"

#include <cstdint>
#include <vector>

namespace {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rows; // top row first, 0x00RRGGBB
};

BITMAPINFO topDownInfo(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first, both in the rows read and in the picture made,
    // so the two are indexed alike.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool readPixels(HBITMAP source, Pixels& pixels)
{
    BITMAP shape = {};
    // An empty bitmap is turned away here, because scaledPicture divides by the source's width and
    // height.
    if (!GetObjectW(source, sizeof shape, &shape) || shape.bmWidth <= 0 || shape.bmHeight <= 0)
        return false;
    pixels.width = shape.bmWidth;
    pixels.height = shape.bmHeight;
    pixels.rows.assign(size_t(pixels.width) * size_t(pixels.height), 0);
    BITMAPINFO info = topDownInfo(pixels.width, pixels.height);
    HDC screen = GetDC(nullptr);
    const int read = GetDIBits(screen, source, 0, UINT(pixels.height), pixels.rows.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return read == pixels.height;
}

// Each colour channel is mixed apart and rounded to nearest: 0 and 255 with weight 64 of 256 give
// (16320 + 128) / 256 = 64. The top byte comes out zero.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weightB, uint32_t total)
{
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF;
        const uint32_t cb = (b >> shift) & 0xFF;
        mixed |= ((ca * (total - weightB) + cb * weightB + total / 2) / total) << shift;
    }
    return mixed;
}

// Pixel centres mapped back onto the source, in 1/256 of a source pixel.
int sourcePosition(int target, int targetSize, int sourceSize)
{
    // From 16 pixels to 24, target 1 gives 12288 / 48 - 128 = 128, half way between source pixels
    // 0 and 1. Target 0 gives 85 - 128 = -43 and is held at 0.
    const int64_t at = (int64_t(2 * target + 1) * sourceSize * 256) / (2 * int64_t(targetSize)) - 128;
    const int64_t last = int64_t(sourceSize - 1) * 256;
    return int(at < 0 ? 0 : at > last ? last : at);
}

uint32_t smoothPixel(const Pixels& p, int x, int y, int width, int height)
{
    const int sx = sourcePosition(x, width, p.width);
    const int sy = sourcePosition(y, height, p.height);
    const int x0 = sx >> 8;
    const int y0 = sy >> 8;
    // At the right and bottom edges the pixel is its own neighbour, so nothing is read past the
    // rows.
    const int x1 = x0 + 1 < p.width ? x0 + 1 : x0;
    const int y1 = y0 + 1 < p.height ? y0 + 1 : y0;
    const uint32_t fx = uint32_t(sx & 0xFF);
    const uint32_t fy = uint32_t(sy & 0xFF);
    const uint32_t* row0 = &p.rows[size_t(y0) * size_t(p.width)];
    const uint32_t* row1 = &p.rows[size_t(y1) * size_t(p.width)];
    return blend(blend(row0[x0], row0[x1], fx, 256), blend(row1[x0], row1[x1], fx, 256), fy, 256);
}

} // namespace

HBITMAP scaledPicture(HBITMAP source, int width, int height)
{
    Pixels p;
    if (width <= 0 || height <= 0 || !readPixels(source, p))
        return nullptr;
    // Going from 16 to 32, target column 5 takes source column 5 * 16 / 32 = 2. A smaller target
    // leaves a remainder and is blended.
    const bool whole = width % p.width == 0 && height % p.height == 0;
    BITMAPINFO info = topDownInfo(width, height);
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made || !bits)
        return made;
    uint32_t* out = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out[size_t(y) * size_t(width) + size_t(x)] =
                whole ? p.rows[size_t(y * p.height / height) * size_t(p.width) + size_t(x * p.width / width)]
                      : smoothPixel(p, x, y, width, height);
        }
    }
    GdiFlush();
    return made;
}
