// Checks the bytes the tool writes against the file formats, its messages for
// bad input, and the pictures in res/pictures/ themselves.
// Usage: zorva_pictures_test RES_PICTURES_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"

using namespace zorva_pictures;

namespace {

// Every failed check adds one and the run goes on, so a single run reports all it can; main()
// turns a count above zero into the exit code.
int failures = 0;

// The do/while (0) makes the macro one statement, so it can stand before a semicolon in an
// unbraced if. The condition is evaluated once, and its source text is what the report prints.
#define CHECK(cond)                                                               \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                           \
        }                                                                         \
    } while (0)

// Both sides are converted to unsigned long long first, so size_t, int and byte values compare
// without signedness trouble, and each expression is evaluated only once even when it is printed.
#define CHECK_EQ(actual, expected)                                                                     \
    do {                                                                                               \
        const unsigned long long a_ = (actual), e_ = (expected);                                       \
        if (a_ != e_) {                                                                                \
            std::fprintf(stderr, "%s:%d: %s is %llu, expected %llu\n", __FILE__, __LINE__, #actual, a_, e_); \
            ++failures;                                                                                \
        }                                                                                              \
    } while (0)

// Reads low byte first: 0x28 0x00 gives 40. Past the end it returns a marker that no expected
// value here equals, so a file that is too short shows up as a failed comparison.
unsigned u16(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 <= b.size() ? unsigned(b[at] | b[at + 1] << 8) : 0xDEADu;
}

// Joins two 16-bit halves, low half first. The four-byte test comes before them, so neither half
// can put its own marker into the result.
unsigned long u32(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size() ? (unsigned long)u16(b, at) | (unsigned long)u16(b, at + 2) << 16 : 0xDEADBEEFul;
}

// A range that runs past the end gives an empty vector, which never equals the non-empty bytes the
// tests expect.
std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    if (at + n > b.size())
        return {};
    return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

// The standard 16-colour Windows palette, written out independently of the tool.
const uint8_t kWindowsPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255},   {255, 255, 255},
};

// The file stores blue, green, red and a zero byte, while the table above is red, green, blue,
// hence the reversed indexes. Entry 1, {128, 0, 0}, must be stored as 0 0 128 0.
void checkPalette(const std::vector<uint8_t>& b, size_t at)
{
    for (int i = 0; i < 16; ++i) {
        CHECK_EQ(b[at + size_t(4 * i)], kWindowsPalette[i][2]);
        CHECK_EQ(b[at + size_t(4 * i) + 1], kWindowsPalette[i][1]);
        CHECK_EQ(b[at + size_t(4 * i) + 2], kWindowsPalette[i][0]);
        CHECK_EQ(b[at + size_t(4 * i) + 3], 0u);
    }
}

// h is the height as stored, which is not always the picture's own: an icon image stores it
// doubled. imageBytes counts the padded rows, and for an icon the mask rows too.
void checkInfoHeader(const std::vector<uint8_t>& b, size_t at, unsigned w, unsigned h, unsigned long imageBytes)
{
    CHECK_EQ(u32(b, at), 40u);
    CHECK_EQ(u32(b, at + 4), w);
    CHECK_EQ(u32(b, at + 8), h);
    CHECK_EQ(u16(b, at + 12), 1u);  // planes
    CHECK_EQ(u16(b, at + 14), 4u);  // bits per pixel
    CHECK_EQ(u32(b, at + 16), 0u);  // BI_RGB
    CHECK_EQ(u32(b, at + 20), imageBytes);
    CHECK_EQ(u32(b, at + 32), 16u); // colours used
}

void testBmp()
{
    // Odd width: each stored row is one and a half bytes, padded to four.
    const Picture p = parsePicture("zorva-picture 1\nimage 3 2\nKrW\n#.B\n", "t.pic");
    const std::vector<uint8_t> b = encodeBmp(p);
    // 14 bytes of file header, 40 of info header, 16 palette entries of 4 bytes and two rows of 4
    // bytes make 126.
    CHECK_EQ(b.size(), 14u + 40 + 64 + 8);
    CHECK(b.size() >= 2 && b[0] == 'B' && b[1] == 'M');
    CHECK_EQ(u32(b, 2), b.size());
    // Where the pixels start, 118; the slice at the end of this test reads from the same place.
    CHECK_EQ(u32(b, 10), 14u + 40 + 64);
    checkInfoHeader(b, 14, 3, 2, 8);
    checkPalette(b, 54);
    // Bottom row first: '#' '.' 'B' are 8 7 12, then 'K' 'r' 'W' are 0 1 15.
    const std::vector<uint8_t> pixels = {0x87, 0xC0, 0, 0, 0x01, 0xF0, 0, 0};
    // The left pixel of a pair is the high half of the byte, so 8 7 gives 0x87. The third pixel
    // has no partner and leaves a zero low half: 12 gives 0xC0.
    CHECK(slice(b, 118, 8) == pixels);
}

void testIco()
{
    // Two images make the second directory entry and its offset count, and a width of 9 pushes the
    // mask row into a second byte.
    const Picture p = parsePicture("zorva-picture 1\n"
                                   "image 3 2\n_R_\nWK_\n"
                                   "image 9 1\n_GGGGGGG_\n",
                                   "t.pic");
    const std::vector<uint8_t> b = encodeIco(p);
    // The directory starts with a reserved zero, then type 1 for an icon, then the number of
    // images.
    CHECK_EQ(u16(b, 0), 0u);
    CHECK_EQ(u16(b, 2), 1u);
    CHECK_EQ(u16(b, 4), 2u);

    // Each icon image is stored as a 4-bit colour bitmap followed by a mask of one bit per pixel,
    // with the rows of both padded to four bytes.
    struct Expected {
        unsigned width, height;
        std::vector<uint8_t> xorBits, andBits; // bottom row first
    };
    // In the first image the bottom row W K _ has colours 15 0 0, giving 0xF0 0x00, and its third
    // pixel sets mask bit 0x20. The top row _ R _ has colours 0 9 0, giving 0x09 0x00, and mask
    // 0x80 | 0x20 = 0xA0.
    const Expected images[] = {
        // A transparent pixel is black in the colour bitmap and set in the mask.
        {3, 2, {0xF0, 0x00, 0, 0, 0x09, 0x00, 0, 0}, {0x20, 0, 0, 0, 0xA0, 0, 0, 0}},
        // Nine pixels take five colour bytes (padded to 8) and two mask bytes (padded to 4).
        {9, 1, {0x0A, 0xAA, 0xAA, 0xAA, 0x00, 0, 0, 0}, {0x80, 0x80, 0, 0}},
    };
    // The offset at which the current image must begin. The first follows the 6-byte header and
    // two 16-byte entries, at 38; it takes 40 + 64 + 16 bytes, so the second begins at 158 and the
    // file ends at 274.
    size_t next = 6 + 2 * 16;
    for (size_t i = 0; i < 2; ++i) {
        const Expected& e = images[i];
        const size_t entry = 6 + 16 * i;
        const size_t bits = e.xorBits.size() + e.andBits.size();
        CHECK_EQ(b[entry], e.width);
        CHECK_EQ(b[entry + 1], e.height);
        CHECK_EQ(b[entry + 2], 16u);
        CHECK_EQ(b[entry + 3], 0u);
        CHECK_EQ(u16(b, entry + 4), 1u);
        CHECK_EQ(u16(b, entry + 6), 4u);
        CHECK_EQ(u32(b, entry + 8), 40u + 64 + bits);
        CHECK_EQ(u32(b, entry + 12), next);
        // The stored height covers the colour rows and the mask rows together, so an image 2 high
        // says 4.
        checkInfoHeader(b, next, e.width, 2 * e.height, bits);
        checkPalette(b, next + 40);
        CHECK(slice(b, next + 104, e.xorBits.size()) == e.xorBits);
        CHECK(slice(b, next + 104 + e.xorBits.size(), e.andBits.size()) == e.andBits);
        next += 40 + 64 + bits;
    }
    // With the offsets checked in the loop, this shows that the images lie end to end with nothing
    // after the last.
    CHECK_EQ(b.size(), next);
}

// The noisy text holds the same 2x2 image among comments, blank lines, CR LF endings, trailing
// spaces and tabs and a doubled space in the size line. Only the pixels are compared, as the line
// numbers differ.
void testTolerantText()
{
    // What editors and Windows checkouts do to a file must not change it.
    const Picture plain = parsePicture("zorva-picture 1\nimage 2 2\nK.\nWB\n", "a.pic");
    const Picture noisy =
        parsePicture("; comment\r\n\r\nzorva-picture 1  \r\n; another\r\nimage  2 2\r\nK.\t\r\nWB \r\n\r\n", "b.pic");
    CHECK(noisy.images.size() == 1 && noisy.images[0].pixels == plain.images[0].pixels);
}

// Runs each bad text through the parser and, where the case names one, through a single further
// operation, then compares the error with the expected beginning. Parse cases must fail in the
// parser itself, for nothing else is called.
void testBadInput()
{
    enum Use { Parse, Bmp, Ico, Press };
    struct Case {
        const char* what;
        Use use;
        std::string text;
        const char* message; // the part after "t.pic:"
    };
    const std::string head = "zorva-picture 1\n";
    const std::string raisedRows = "WWWWK\nW..#K\nW..#K\nW####\nKKKKK\n"; // (4,3) should be K
    const Case cases[] = {
        {"unknown character", Parse, head + "image 2 2\nKK\nKx\n", "4: error: unknown pixel character 'x' in column 2"},
        {"non-ASCII byte", Parse, head + "image 1 1\n\xD0\n", "3: error: unknown pixel character byte 0xD0 in column 1"},
        {"row too long", Parse, head + "image 2 2\nKK\nKKK\n", "4: error: row 2 is 3 pixels wide, the image on line 2 is 2"},
        {"empty row", Parse, head + "image 2 2\n\nKK\n", "3: error: row 1 is 0 pixels wide"},
        {"rows missing", Parse, head + "image 2 3\nKK\nKK\n", "2: error: image 2x3 has only 2 of its 3 rows"},
        {"row too many", Parse, head + "image 1 1\nK\nK\n", "4: error: expected 'image WIDTH HEIGHT', a ';' comment or a blank line (one row too many"},
        {"no first line", Parse, "image 1 1\nK\n", "1: error: expected 'zorva-picture 1' as the first line"},
        {"empty file", Parse, "", "1: error: file ends before 'zorva-picture 1'"},
        {"zero size", Parse, head + "image 0 4\n", "2: error: expected 'image WIDTH HEIGHT', each 1 to 1024"},
        {"size not a number", Parse, head + "image 2x2\n", "2: error: expected 'image WIDTH HEIGHT'"},
        {"no image", Parse, head + "; nothing yet\n", "2: error: no image in the file"},
        {"transparent bitmap", Bmp, head + "image 2 1\nK_\n", "3: error: transparent pixel in column 2"},
        {"bitmap of two images", Bmp, head + "image 1 1\nK\nimage 1 1\nK\n", "4: error: a bitmap needs exactly one image, this file has 2"},
        {"icon too large", Ico, head + "image 257 1\n" + std::string(257, 'K') + "\n", "2: error: an icon image is at most 256x256"},
        {"not a button", Press, head + "image 5 5\n" + raisedRows, "6: error: not a raised button face: column 5 is '#', the bevel needs 'K'"},
    };
    for (const Case& c : cases) {
        // Stays in place when nothing throws, so input that is wrongly accepted fails the
        // comparison below and is reported in these words.
        std::string message = "(no error)";
        try {
            const Picture p = parsePicture(c.text, "t.pic");
            if (c.use == Bmp)
                encodeBmp(p);
            else if (c.use == Ico)
                encodeIco(p);
            else if (c.use == Press)
                pressButton(p, false);
        } catch (const InputError& e) {
            message = e.what();
        }
        const std::string want = std::string("t.pic:") + c.message;
        // Only the beginning has to match, so a case may leave out the tail of a long message. A
        // line break anywhere in it is a failure too: each error must fit on one line.
        if (message.compare(0, want.size(), want) != 0 || message.find('\n') != std::string::npos) {
            std::fprintf(stderr, "%s: got \"%s\", expected it to begin \"%s\"\n", c.what, message.c_str(), want.c_str());
            ++failures;
        }
    }
}

// Reads the expected rows with the parser under test, so they can be written as drawings. The rows
// must agree with the given size; an error in them is not caught here and leaves the test.
std::vector<uint8_t> pixelsOf(const std::string& rows, int width, int height)
{
    return parsePicture("zorva-picture 1\nimage " + std::to_string(width) + " " + std::to_string(height) + "\n" + rows,
                        "expected")
        .images[0]
        .pixels;
}

void testPress()
{
    // Not square, so that rows and columns cannot be swapped unnoticed.
    const Picture raised = parsePicture("zorva-picture 1\nimage 7 6\n"
                                        "WWWWWWK\n"
                                        "W....#K\n"
                                        "W.R.B#K\n"
                                        "W.G.Y#K\n"
                                        "W#####K\n"
                                        "KKKKKKK\n",
                                        "r.pic");
    struct Case {
        bool latched;
        const char* rows;
    };
    // In both results the drawing moves one pixel right and down: R goes from column 2, row 2 to
    // column 3, row 3, counting from 0. The latched form also turns the inner '.' pixels of rows 2
    // to 4 into W where column plus row is even, as at (2,2) and (4,2); coloured pixels stay.
    const Case cases[] = {
        {false, "######W\n"
                "#KKKK.W\n"
                "#K....W\n"
                "#K.R.BW\n"
                "#..G.YW\n"
                "WWWWWWW\n"},
        {true, "######W\n"
               "#KKKK.W\n"
               "#KW.W.W\n"
               "#K.R.BW\n"
               "#.WGWYW\n"
               "WWWWWWW\n"},
    };
    for (const Case& c : cases) {
        const Picture pressed = pressButton(raised, c.latched);
        CHECK(pressed.images.size() == 1 && pressed.images[0].pixels == pixelsOf(c.rows, 7, 6));
        // The pressed file in the repository is this text; it must read back the same.
        const Picture again = parsePicture(formatPicture(pressed, {"a comment", ""}), "again.pic");
        // The extra strings given to formatPicture, one of them empty, must not change what is
        // read back.
        CHECK(again.images.size() == 1 && again.images[0].pixels == pressed.images[0].pixels);
    }
}

// Counts and prints its own failure, so a caller that gets false only has to skip the picture.
bool readPicture(const std::filesystem::path& path, Picture& picture)
{
    // Binary mode hands the parser the bytes as stored, CR LF endings included.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", path.string().c_str());
        ++failures;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        picture = parsePicture(text.str(), path.filename().string());
        return true;
    } catch (const InputError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ++failures;
        return false;
    }
}

// Checks the pictures in three passes: button pairs, icons, then the directory itself. The first
// two collect the names they expect, and the third reports each .pic file outside that set.
void testRepositoryPictures(const std::filesystem::path& dir)
{
    struct Button {
        const char* raised;
        const char* pressed;
        bool latched;
        int width;
    };
    const Button buttons[] = {
        {"700-open.pic", "701-open-pressed.pic", false, 24},
        {"702-font.pic", "703-font-pressed.pic", false, 24},
        {"704-colours.pic", "705-colours-pressed.pic", false, 24},
        {"706-slower.pic", "707-slower-pressed.pic", false, 24},
        {"708-faster.pic", "709-faster-pressed.pic", false, 24},
        {"710-settings.pic", "711-settings-pressed.pic", false, 24},
        {"720-auto.pic", "721-auto-running.pic", true, 50},
    };
    const char* icons[] = {"200-app.pic", "1-about.pic"};

    std::set<std::string> known;
    for (const Button& b : buttons) {
        // Both names are recorded before the files are read, so a picture that cannot be read is
        // reported once and not again as unlisted.
        known.insert(b.raised);
        known.insert(b.pressed);
        Picture raised, pressed;
        if (!readPicture(dir / b.raised, raised) || !readPicture(dir / b.pressed, pressed))
            continue;
        try {
            // The bytes are thrown away; what counts is that the picture can be encoded. This must
            // come first, because a bitmap takes exactly one image and images[0] is used below.
            encodeBmp(raised);
            encodeBmp(pressed);
            const Image& face = raised.images[0];
            if (face.width != b.width || face.height != 24) {
                std::fprintf(stderr, "%s is %dx%d, expected %dx24\n", b.raised, face.width, face.height, b.width);
                ++failures;
            }
            // A hand edit of one of the pair would make them disagree.
            if (pressButton(raised, b.latched).images[0].pixels != pressed.images[0].pixels) {
                std::fprintf(stderr, "%s is not the pressed form of %s: make it again with zorva-pictures press\n",
                             b.pressed, b.raised);
                ++failures;
            }
        } catch (const InputError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failures;
        }
    }
    for (const char* name : icons) {
        known.insert(name);
        Picture icon;
        if (!readPicture(dir / name, icon))
            continue;
        std::set<std::pair<int, int>> sizes;
        for (const Image& image : icon.images)
            sizes.insert({image.width, image.height});
        const std::set<std::pair<int, int>> wanted = {{32, 32}, {16, 16}};
        // Both tests are needed: two 32x32 images pass the count but give a single size, while
        // 32x32, 16x16, 16x16 gives the right sizes but three images. The order does not matter.
        if (icon.images.size() != 2 || sizes != wanted) {
            std::fprintf(stderr, "%s must hold one 32x32 and one 16x16 image\n", name);
            ++failures;
        }
        try {
            encodeIco(icon);
        } catch (const InputError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failures;
        }
    }
    // A picture nobody checks here is probably misnamed.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".pic" && !known.count(entry.path().filename().string())) {
            std::fprintf(stderr, "%s is not in this test's list of pictures\n", entry.path().filename().string().c_str());
            ++failures;
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorva_pictures_test RES_PICTURES_DIR\n");
        // 2 tells wrong usage from failed checks, which give 1.
        return 2;
    }
    // An exception that gets this far, for instance from a directory that cannot be opened, ends
    // the remaining tests but still counts as a failure.
    try {
        testBmp();
        testIco();
        testTolerantText();
        testBadInput();
        testPress();
        testRepositoryPictures(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
        ++failures;
    }
    if (failures)
        std::fprintf(stderr, "zorva_pictures_test: FAILED\n");
    return failures ? 1 : 0;
}
