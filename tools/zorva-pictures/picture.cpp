/*
 * Turns picture text into grids of palette indices and turns those grids into BMP, ICO or PPM
 * bytes, a pressed button, or text again. parsePicture establishes what the rest relies on: sides
 * of 1 to 1024, full rows and indices of 0 to 16. The binary encoders append to a Bytes buffer,
 * whose sizes and offsets are worked out before the pixels are written. Bad input throws
 * InputError through fail, so a caller gets a whole result or none.
 */
#include "picture.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zorva_pictures {

// A character's position is its palette index, so 'K' is 0 and 'W' is 15. The 17th element is the
// terminating NUL, which pixelIndex does not search.
const char kLegend[17] = "Krgybmc.#RGYBMCW";
const char kTransparentChar = '_';

// Stored as red, green, blue, in the same order as kLegend; changing one order without the other
// recolours the pictures.
const uint8_t kPaletteRgb[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

namespace {

const char kMagic[] = "zorva-picture 1";
const int kMaxSide = 1024;
const int kMaxIconSide = 256; // an icon entry stores each side in one byte

// Indices into kPaletteRgb for the colours that the button bevel uses.
enum : uint8_t { Black = 0, Grey = 7, DarkGrey = 8, White = 15 };

[[noreturn]] void fail(const std::string& file, int line, const std::string& message)
{
    throw InputError(file + ":" + std::to_string(line) + ": error: " + message);
}

// Gives 0 to 15, kTransparent, or -1 for an unknown character. Test for -1 before narrowing to
// uint8_t, where it would turn into 255.
int pixelIndex(char c)
{
    if (c == kTransparentChar)
        return kTransparent;
    for (int i = 0; i < 16; ++i)
        if (kLegend[i] == c)
            return i;
    return -1;
}

// Reverses pixelIndex. The index must be at most 16, since anything above that reads past kLegend.
char pixelChar(uint8_t index)
{
    return index == kTransparent ? kTransparentChar : kLegend[index];
}

std::string describeByte(char c)
{
    // Plain char may be signed; without this, a byte such as 0xE9 would be negative and index
    // outside the hex digits.
    unsigned char u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F)
        return std::string("'") + c + "'";
    const char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Runs of spaces and tabs count as one separator and yield no empty words, so "image  32 16" gives
// three.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A side length in 1..kMaxSide, or -1.
int parseSide(const std::string& word)
{
    // Four digits keep the value at 9999 or less, so the sum below cannot overflow. Leading zeros
    // count as digits: "0016" is 16, "00016" is refused.
    if (word.empty() || word.size() > 4)
        return -1;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= kMaxSide ? value : -1;
}

struct Bytes {
    std::vector<uint8_t> data;

    void u8(unsigned v) { data.push_back(uint8_t(v)); }
    // Low byte first, as BMP and ICO want it on any host: 0x1234 goes out as 34 12.
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

// Rounds a row up to whole 32-bit units, as bitmap rows require. At 4 bits, width 8 needs 32 bits
// and gives 4 bytes; width 9 needs 36 and gives 8.
uint32_t rowBytes(int width, int bitsPerPixel)
{
    return (uint32_t(width) * uint32_t(bitsPerPixel) + 31) / 32 * 4;
}

// Writes 40 header bytes and a 64-byte palette; the callers' offsets count on exactly that. The
// stored height is a separate argument because an icon states twice the image's height.
void putInfoHeader(Bytes& out, const Image& image, int storedHeight, uint32_t imageBytes)
{
    out.u32(40);
    out.u32(uint32_t(image.width));
    out.u32(uint32_t(storedHeight)); // positive: rows are stored bottom-up
    out.u16(1);                      // planes
    out.u16(4);                      // bits per pixel
    out.u32(0);                      // BI_RGB
    out.u32(imageBytes);
    out.u32(0);
    out.u32(0);
    out.u32(16); // colours used
    out.u32(0);  // colours important: all
    // Palette entries go out as blue, green, red and a zero byte, the reverse of the table's
    // order.
    for (const auto& rgb : kPaletteRgb) {
        out.u8(rgb[2]);
        out.u8(rgb[1]);
        out.u8(rgb[0]);
        out.u8(0);
    }
}

// Walks the rows from the last to the first, to match the positive height in the header.
void putPixels4(Bytes& out, const Image& image)
{
    const uint32_t stride = rowBytes(image.width, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            uint8_t index = image.at(x, y);
            if (index == kTransparent)
                index = Black; // the AND mask hides it; black keeps XOR drawing a no-op
            // The left pixel of each pair takes the high four bits: indices 1 and 2 make 0x12. An
            // odd width leaves the last low half zero.
            row[size_t(x / 2)] |= uint8_t(x % 2 == 0 ? index << 4 : index);
        }
        out.data.insert(out.data.end(), row.begin(), row.end());
    }
}

// One bit per pixel, set where transparent, with the leftmost pixel in the top bit: x = 10 sets
// 0x20 in byte 1. Rows run bottom-up like the colours.
void putMask(Bytes& out, const Image& image)
{
    const uint32_t stride = rowBytes(image.width, 1);
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == kTransparent)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.data.insert(out.data.end(), row.begin(), row.end());
    }
}

// With several images the error points at the header line of the second, one above its first row.
// The returned reference is into the picture, which must outlive it.
const Image& singleImage(const Picture& picture, const char* purpose)
{
    if (picture.images.size() != 1)
        fail(picture.file, picture.images.size() > 1 ? picture.images[1].firstLine - 1 : 1,
             std::string(purpose) + " needs exactly one image, this file has " +
                 std::to_string(picture.images.size()));
    return picture.images[0];
}

void requireOpaque(const Picture& picture, const Image& image, const char* purpose)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == kTransparent)
                fail(picture.file, image.firstLine + y,
                     std::string("transparent pixel in column ") + std::to_string(x + 1) + ": " + purpose +
                         " cannot be transparent");
}

// The bevel of a raised or sunken button, or -1 inside it. The bottom and
// right edges are drawn over the top and left ones, as Windows draws them.
int bevel(bool sunken, int x, int y, int width, int height)
{
    // The order of the tests settles the corners: the top right pixel of a raised button is on
    // both edges and comes out black.
    if (x == width - 1 || y == height - 1)
        return sunken ? White : Black;
    if (x == 0 || y == 0)
        return sunken ? DarkGrey : White;
    if (x == width - 2 || y == height - 2)
        return sunken ? Grey : DarkGrey;
    if (x == 1 || y == 1)
        return sunken ? Black : Grey;
    return -1;
}

} // namespace

Picture parsePicture(const std::string& text, const std::string& file)
{
    Picture picture;
    picture.file = file;
    bool sawMagic = false;
    // Points into picture.images, whose growth may move its elements. It stays valid because an
    // image is added only while this is null.
    Image* open = nullptr; // the image still collecting rows
    int openLine = 0;
    int lastImageEnd = 0;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Without a final newline this lands one past the end of the text, which still ends the
        // loop.
        pos = end + 1;
        ++lineNo;
        // Trailing blanks and CR carry no pixels; editors and checkouts add them.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();

        // Rows are handled before the blank and comment checks, so inside an image an empty line
        // or one starting with ';' is an error, not skipped.
        if (open) {
            // The zero-based row follows from the pixels so far: 64 pixels at width 32 mean this
            // is row 2.
            const int row = int(open->pixels.size()) / open->width;
            if (int(line.size()) != open->width)
                fail(file, lineNo,
                     "row " + std::to_string(row + 1) + " is " + std::to_string(line.size()) +
                         " pixels wide, the image on line " + std::to_string(openLine) + " is " +
                         std::to_string(open->width));
            for (size_t i = 0; i < line.size(); ++i) {
                int index = pixelIndex(line[i]);
                if (index < 0)
                    fail(file, lineNo,
                         "unknown pixel character " + describeByte(line[i]) + " in column " + std::to_string(i + 1));
                open->pixels.push_back(uint8_t(index));
            }
            if (row + 1 == open->height) {
                open = nullptr;
                lastImageEnd = lineNo;
            }
            continue;
        }

        if (line.empty() || line[0] == ';')
            continue;
        if (!sawMagic) {
            if (line != kMagic)
                fail(file, lineNo, std::string("expected '") + kMagic + "' as the first line");
            sawMagic = true;
            continue;
        }
        // There is at least one word, as the line is not empty and its trailing blanks are gone.
        std::vector<std::string> words = splitWords(line);
        if (words[0] == "image") {
            int width = words.size() == 3 ? parseSide(words[1]) : -1;
            int height = words.size() == 3 ? parseSide(words[2]) : -1;
            if (width < 0 || height < 0)
                fail(file, lineNo, "expected 'image WIDTH HEIGHT', each 1 to " + std::to_string(kMaxSide));
            picture.images.emplace_back();
            open = &picture.images.back();
            open->width = width;
            open->height = height;
            open->firstLine = lineNo + 1;
            open->pixels.reserve(size_t(width) * size_t(height));
            openLine = lineNo;
            continue;
        }
        std::string message = "expected 'image WIDTH HEIGHT', a ';' comment or a blank line";
        if (lastImageEnd == lineNo - 1 && pixelIndex(line[0]) >= 0)
            message += " (one row too many for the image above?)";
        fail(file, lineNo, message);
    }

    if (!sawMagic)
        fail(file, lineNo + 1, std::string("file ends before '") + kMagic + "'");
    if (open)
        fail(file, openLine,
             "image " + std::to_string(open->width) + "x" + std::to_string(open->height) + " has only " +
                 std::to_string(open->pixels.size() / size_t(open->width)) + " of its " +
                 std::to_string(open->height) + " rows when the file ends");
    if (picture.images.empty())
        fail(file, lineNo, "no image in the file");
    return picture;
}

std::vector<uint8_t> encodeBmp(const Picture& picture)
{
    const Image& image = singleImage(picture, "a bitmap");
    requireOpaque(picture, image, "a bitmap");

    // For 32x16 a row takes 16 bytes, so the pixels take 256; with the offset of 118 the file is
    // 374 bytes.
    const uint32_t pixelBytes = rowBytes(image.width, 4) * uint32_t(image.height);
    const uint32_t offset = 14 + 40 + 16 * 4;
    Bytes out;
    out.u8('B');
    out.u8('M');
    out.u32(offset + pixelBytes);
    out.u32(0);
    out.u32(offset);
    putInfoHeader(out, image, image.height, pixelBytes);
    putPixels4(out, image);
    return out.data;
}

// Writes the whole directory first, then the image data. Both loops must keep the same order and
// size formula, or the directory offsets point at the wrong bytes.
std::vector<uint8_t> encodeIco(const Picture& picture)
{
    if (picture.images.size() > 0xFFFF)
        fail(picture.file, 1, "too many images for one icon");
    for (const Image& image : picture.images)
        if (image.width > kMaxIconSide || image.height > kMaxIconSide)
            fail(picture.file, image.firstLine - 1,
                 "an icon image is at most " + std::to_string(kMaxIconSide) + "x" + std::to_string(kMaxIconSide));

    Bytes out;
    out.u16(0);
    out.u16(1); // icon, not cursor
    out.u16(unsigned(picture.images.size()));
    // Data starts behind the 6-byte header and 16 bytes per entry, so at 38 for two images.
    uint32_t offset = 6 + 16 * uint32_t(picture.images.size());
    std::vector<uint32_t> sizes;
    for (const Image& image : picture.images) {
        // A 32x32 image has 16 colour and 4 mask bytes per row, 640 in all; header and palette
        // bring its size to 744.
        const uint32_t imageBytes = (rowBytes(image.width, 4) + rowBytes(image.width, 1)) * uint32_t(image.height);
        const uint32_t size = 40 + 16 * 4 + imageBytes;
        out.u8(unsigned(image.width % 256)); // 0 means 256
        out.u8(unsigned(image.height % 256));
        out.u8(16);
        out.u8(0);
        out.u16(1);
        out.u16(4);
        out.u32(size);
        out.u32(offset);
        offset += size;
    }
    for (const Image& image : picture.images) {
        const uint32_t imageBytes = (rowBytes(image.width, 4) + rowBytes(image.width, 1)) * uint32_t(image.height);
        // The stored height counts the colour bitmap and the mask together.
        putInfoHeader(out, image, image.height * 2, imageBytes);
        putPixels4(out, image);
        putMask(out, image);
    }
    return out.data;
}

std::vector<uint8_t> encodePpm(const Picture& picture)
{
    const int gap = 2;
    int width = 0;
    int height = 0;
    for (const Image& image : picture.images) {
        // The gap goes only between images: widths 16 and 32 make 16 + 2 + 32 = 50.
        width += (width ? gap : 0) + image.width;
        if (image.height > height)
            height = image.height;
    }
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    const size_t start = out.size();
    out.resize(start + size_t(width) * size_t(height) * 3);
    // The checkerboard covers the whole canvas first. It then shows through transparent pixels, in
    // the gaps and below shorter images.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pink is in no 16-colour picture, so transparency stands out.
            const uint8_t shade = (x / 4 + y / 4) % 2 ? 255 : 224;
            uint8_t* p = &out[start + (size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = shade;
            p[1] = uint8_t(shade - 64);
            p[2] = shade;
        }
    int left = 0;
    for (const Image& image : picture.images) {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t index = image.at(x, y);
                if (index == kTransparent)
                    continue;
                uint8_t* p = &out[start + (size_t(y) * size_t(width) + size_t(left + x)) * 3];
                for (int c = 0; c < 3; ++c)
                    p[c] = kPaletteRgb[index][c];
            }
        left += image.width + gap;
    }
    return out;
}

Picture pressButton(const Picture& raised, bool latched)
{
    const Image& face = singleImage(raised, "a button");
    requireOpaque(raised, face, "a button");
    const int w = face.width;
    const int h = face.height;
    // The bevel takes two pixels on each side, so 5 is the smallest side that leaves a face pixel.
    if (w < 5 || h < 5)
        fail(raised.file, face.firstLine - 1, "a button needs at least 5x5 pixels for its bevel and face");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Checks the whole raised bevel before drawing, since the shift below assumes that
            // content lies only within columns 2 to w - 3 and the matching rows.
            const int want = bevel(false, x, y, w, h);
            if (want >= 0 && face.at(x, y) != want)
                fail(raised.file, face.firstLine + y,
                     std::string("not a raised button face: column ") + std::to_string(x + 1) + " is '" +
                         pixelChar(face.at(x, y)) + "', the bevel needs '" + kLegend[want] + "'");
        }

    Picture pressed;
    pressed.file = raised.file;
    // Pixels are read from face and written to this copy; shifting in place would read pixels
    // already overwritten.
    Image sunk = face;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = bevel(true, x, y, w, h);
            // The sunken bevel's inner light edge is face grey, so the content
            // moved onto it from the last inner row and column stays visible.
            const bool inside = x >= 2 && y >= 2 && x <= w - 2 && y <= h - 2;
            uint8_t pixel;
            // Row 2 and column 2 have no content to take over, as their source would be the old
            // bevel, so they become face grey.
            if (inside)
                pixel = x >= 3 && y >= 3 ? face.at(x - 1, y - 1) : uint8_t(Grey);
            else
                pixel = uint8_t(edge);
            // Acts on any grey pixel inside, in the moved content too: (2,2) turns white, (3,2)
            // stays grey.
            if (latched && inside && pixel == Grey && (x + y) % 2 == 0)
                pixel = White;
            sunk.at(x, y) = pixel;
        }
    pressed.images.push_back(sunk);
    return pressed;
}

// The result can be parsed again, because parsePicture skips ';' lines ahead of the magic line.
// Each comment must be a single line, as only its start gets a ';'.
std::string formatPicture(const Picture& picture, const std::vector<std::string>& comments)
{
    std::string text;
    for (const std::string& comment : comments)
        text += comment.empty() ? ";\n" : "; " + comment + "\n";
    text += kMagic;
    text += "\n";
    for (const Image& image : picture.images) {
        text += "\nimage " + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x)
                text += pixelChar(image.at(x, y));
            text += "\n";
        }
    }
    return text;
}

} // namespace zorva_pictures
