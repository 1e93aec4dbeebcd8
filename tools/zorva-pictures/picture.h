#pragma once

// Reads the text form of the program's pictures (res/pictures/README.md) and
// writes them as 16-colour BMP, ICO or PPM files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorva_pictures {

// Palette index of a transparent pixel; only icons may have them.
constexpr uint8_t kTransparent = 16;

// One pixel character per entry of the standard 16-colour Windows palette,
// in palette order.
extern const char kLegend[17];
extern const uint8_t kPaletteRgb[16][3];

struct Image {
    int width = 0;
    int height = 0;
    int firstLine = 0; // source line of row 0, for error messages
    std::vector<uint8_t> pixels; // row-major, top row first; 0..15 or kTransparent

    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Picture {
    std::string file;
    std::vector<Image> images;
};

// Every failure carries a one-line "FILE:LINE: error: ..." message.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Picture parsePicture(const std::string& text, const std::string& file);

// Needs exactly one image without transparent pixels.
std::vector<uint8_t> encodeBmp(const Picture& picture);
// One icon image per picture image, in file order, each at most 256x256.
std::vector<uint8_t> encodeIco(const Picture& picture);
// All images side by side; transparent pixels as a pink checkerboard.
std::vector<uint8_t> encodePpm(const Picture& picture);

// The sunken partner of a raised toolbar button face: bevel reversed, content
// moved 1 px right and down. A latched button also gets the white-and-grey
// checkerboard face that Windows gives a checked toolbar button.
Picture pressButton(const Picture& raised, bool latched);

// The text form of a picture, with the comment lines first.
std::string formatPicture(const Picture& picture, const std::vector<std::string>& comments);

} // namespace zorva_pictures
