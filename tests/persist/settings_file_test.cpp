/*
 * Checks how the binary settings file is read, updated in memory and rebuilt, largely by comparing
 * whole images byte for byte. Small builders lay out a 189-byte fixed part, a counted table of
 * reading positions and a counted list of recent paths, so expected bytes don't come from the code
 * under test. Most tests pass such an image to load(), change the result through record() or
 * mark(), and compare the output of buildSettingsFile with an image built by hand. The numeric
 * offsets used for patching hold only for the exact names, paths and order in the sample file, so
 * a change to a sample moves them all.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "persist/bookmarks.h"
#include "persist/settings_file.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Paths = std::vector<std::string>;

// The test's own writer of file bytes, independent of the code under test.
Bytes hex(const char* text)
{
    // Spaces only separate the tokens, so groups may be spaced freely. Reading stops quietly at
    // the first token that isn't hexadecimal, and a token above FF keeps just its low eight bits.
    Bytes out;
    std::istringstream in(text);
    unsigned value;
    while (in >> std::hex >> value)
        out.push_back(uint8_t(value));
    return out;
}

// Copies by the string's own length, so a zero inside it is kept. The malformed case with a
// nine-byte path holding a zero depends on that.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void add(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void addDword(Bytes& out, uint32_t value)
{
    // Lowest byte first, whatever the host's byte order: 0x00F0E0D0 becomes D0 E0 F0 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// Overwrites four bytes in place and never lengthens the vector, so at + 3 must already lie inside
// it. Everything behind the patch keeps its offset.
void setDword(Bytes& bytes, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = uint8_t(value >> (8 * k));
}

uint32_t dwordIn(const Bytes& bytes, size_t at)
{
    // Each byte is widened to uint32_t before the shift. Left as a promoted int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Appends one position record: head length, offset, size, name, extra count, reserved dword, then
// the extras. With a five-letter name and no extras it takes 25 bytes, and each extra adds 4.
void addRecord(Bytes& out, const std::string& name, uint32_t size, uint32_t offset,
               const std::vector<uint32_t>& extras = {}, uint32_t reserved = 0)
{
    // The head length counts its own dword, the offset, the size and the name, but not the two
    // dwords and the extras behind them. For "a.txt" it is 12 + 5 = 17, written 11 00 00 00.
    addDword(out, uint32_t(12 + name.size()));
    addDword(out, offset);
    addDword(out, size);
    add(out, text(name));
    addDword(out, uint32_t(extras.size()));
    addDword(out, reserved);
    for (uint32_t extra : extras)
        addDword(out, extra);
}

// Appends the recent block: a count, then for each path a length and the characters without a
// terminator.
void addRecent(Bytes& out, const Paths& paths)
{
    addDword(out, uint32_t(paths.size()));
    for (const std::string& path : paths) {
        // The length includes its own four bytes, so the eight characters of C:\b.txt give 12, and
        // an empty path gives 4, the smallest length that can be valid.
        addDword(out, uint32_t(4 + path.size()));
        add(out, text(path));
    }
}

// The fixed part holding sampleSettings(), written out field by field.
Bytes sampleFixedPart()
{
    // The numbers at the line ends are offsets from the start of the file. Other tests patch bytes
    // at those offsets, so a field that changes width here breaks them too.
    Bytes b = text("Zorvaline cfg");                                               // 0
    add(b, hex("64 00 00 00  01 00 00 00  01 00 00 00  B4 00 00 00  0C 00 00 00")); // 13
    add(b, hex("D1 F2 E0 ED E4 E0 F0 F2 ED FB E9 00"));                            // 33
    add(b, hex("F0 FF FF FF  07 00 00 00  84 03 00 00  C2 01 00 00  BC 02 00 00")); // 45
    add(b, hex("01 02 03 CC 05 06 04 22"));                                         // 65
    add(b, text("Times New Roman"));                                                // 73
    // Pads the 15 characters of the face name to its 32-byte field, which ends at offset 105.
    add(b, Bytes(17, 0));
    add(b, hex("33 22 11 00  D0 E0 F0 00")); // 105 text, background
    add(b, hex("01 07 21 2C"));              // 113 HalfScreen, levels 7 33 44
    // 0x0A sets bits 1 and 3, for the two options that sampleSettings() turns on.
    add(b, hex("0A 00 00 00"));              // 117 smoothNewLine, startMaximized
    add(b, Bytes(4, 0));                     // 121
    add(b, hex("F8 FF FF FF  0C 00 00 00  08 04 00 00  16 03 00 00")); // 125 -8 12 1032 790
    add(b, Bytes(48, 0));                                              // 141
    return b;
}

// The same settings as sampleFixedPart(), as a struct. The two must be changed together, since
// tests compare one against the other in both directions.
FixedSettings sampleSettings()
{
    FixedSettings s;
    // The thirteen numbers all differ, so two font fields read or written in each other's place
    // show up in the comparison.
    s.font = FontDescription{-16, 7, 900, 450, 700, 1, 2, 3, 204, 5, 6, 4, 34, "Times New Roman"};
    s.textColor = 0x00112233;
    s.backgroundColor = 0x00F0E0D0;
    s.scrollMode = ScrollMode::HalfScreen;
    // The levels differ from the built-in 20, 61 and 61 and lie inside their ranges, so a level
    // that was not read can be told from one that was.
    s.smoothLevel = 7;
    s.halfScreenLevel = 33;
    s.waveLevel = 44;
    s.autoOpenLast = false;
    s.smoothNewLine = true;
    s.instantHalfShift = false;
    s.startMaximized = true;
    s.restoredRect = WindowRect{-8, 12, 1032, 790};
    return s;
}

// Offsets in sampleFile().
constexpr size_t kRecordCountAt = 189;
// The first record starts right behind the four-byte count at 189. Its offset field is therefore
// at 197, the number several tests patch directly.
constexpr size_t kRecordALengthAt = 193;
// 193 plus the 17-byte head. The reserved dword follows at 214 and the record ends at 218.
constexpr size_t kRecordAExtraAt = 210;
constexpr size_t kRecordBLengthAt = 218;
// Two records of 25 bytes lie between 193 and here. This is also the size of sampleTable(), which
// withRecent() relies on.
constexpr size_t kRecentCountAt = 243;
constexpr size_t kRecentFirstLengthAt = 247;
constexpr size_t kRecentSecondLengthAt = 259;
// 243, plus 4 for the count, plus two entries of 12 bytes each.
constexpr size_t kSampleFileSize = 271;

// Both lists must stay above kMalformed: objects in one source file are constructed in the order
// of their definitions, and the table's rows copy these.
const Paths kSampleRecent = {"C:\\b.txt", "C:\\a.txt"};
// The list in memory before a read. Finding it afterwards means that the read took no list from
// the file.
const Paths kOldRecent = {"C:\\old.txt"};

Bytes sampleTable()
{
    Bytes b = sampleFixedPart();
    addDword(b, 2);
    addRecord(b, "a.txt", 100, 50);
    addRecord(b, "b.txt", 200, 70);
    return b;
}

Bytes sampleFile()
{
    Bytes b = sampleTable();
    addRecent(b, kSampleRecent);
    return b;
}

// The paths must not outnumber the slots, and each must fit its slot with its terminator, because
// strcpy checks neither. A path is copied only up to its first zero.
RecentFiles listOf(const Paths& paths)
{
    // The braces matter, since count is the index of the first slot written.
    RecentFiles list{};
    for (const std::string& path : paths)
        std::strcpy(list.slots[list.count++], path.c_str());
    return list;
}

// Looks at the first count slots only, so whatever the slots behind them hold can't affect a
// comparison.
Paths pathsOf(const RecentFiles& list)
{
    Paths paths;
    for (uint32_t slot = 0; slot < list.count; ++slot)
        paths.emplace_back(list.slots[slot]);
    return paths;
}

// Turns every compared setting into one line of text. Tests can then compare two structs at once,
// and a failure prints all the fields of both. A new setting goes unnoticed by those tests until
// it is added here.
std::string describe(const FixedSettings& s)
{
    std::ostringstream out;
    const FontDescription& f = s.font;
    // The int() casts around the byte-sized fields make the stream print numbers instead of
    // characters. std::hex stays in force until changed, so each group of colours is followed by
    // std::dec.
    out << "font " << f.lfHeight << ' ' << f.lfWidth << ' ' << f.lfEscapement << ' ' << f.lfOrientation << ' '
        << f.lfWeight << ' ' << int(f.lfItalic) << ' ' << int(f.lfUnderline) << ' ' << int(f.lfStrikeOut) << ' '
        << int(f.lfCharSet) << ' ' << int(f.lfOutPrecision) << ' ' << int(f.lfClipPrecision) << ' '
        << int(f.lfQuality) << ' ' << int(f.lfPitchAndFamily) << " '"
        << std::string(f.lfFaceName, strnlen(f.lfFaceName, kFaceNameSize)) << "'; colours " << std::hex
        << s.textColor << ' ' << s.backgroundColor << std::dec << "; mode " << int(s.scrollMode) << " levels "
        << int(s.smoothLevel) << ' ' << int(s.halfScreenLevel) << ' ' << int(s.waveLevel) << "; options "
        << s.autoOpenLast << s.smoothNewLine << s.instantHalfShift << s.startMaximized << s.findEncoding << "; rect "
        << s.restoredRect.left << ' ' << s.restoredRect.top << ' ' << s.restoredRect.right << ' '
        << s.restoredRect.bottom << "; comfort " << s.fullScreen << s.nightPage << s.maximizedBeforeFullScreen
        << " night " << s.night.stored << std::hex << ' ' << s.night.text << ' ' << s.night.background << std::dec
        << " column " << int(s.fullScreenColumn);
    return out.str();
}

// Everything one read produces. Tests keep changing file, fixed and recent and pass all three to
// buildSettingsFile to get the next image.
struct Loaded {
    SettingsFile file;
    FixedSettings fixed;
    RecentFiles recent;
    // The result of readSettingsImage, true when it took a recent list from the file.
    bool recentReplaced;
};

// Reads from a heap block of exactly the file's size, so that AddressSanitizer
// reports any read past the file's end.
Loaded load(const Bytes& bytes, const Paths& recentBefore = kOldRecent)
{
    Loaded loaded{};
    // Filled before the read, because the reader gets the list as input as well as output: if the
    // file offers no usable list, the earlier one has to survive.
    loaded.recent = listOf(recentBefore);
    // The block is freed when this function returns, yet callers go on using loaded.file. Whatever
    // the reader keeps must therefore be its own copy and not a pointer into the image.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    // An empty vector may give a null data(), which memcpy must not receive even for zero bytes.
    // The allocation itself is valid at size zero.
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    loaded.recentReplaced =
        readSettingsImage(loaded.file, exact.get(), uint32_t(bytes.size()), loaded.fixed, loaded.recent);
    return loaded;
}

uint32_t offsetOf(const SettingsFile& file, const std::string& name, uint32_t size)
{
    // The name goes in as a pointer and a length. A book without a record gives 0, so a stored
    // offset of 0 looks the same as no record.
    return savedOffset(file, name.data(), uint32_t(name.size()), size);
}

// Updates the book's record or adds one. Leaving out the encoding choice is not neutral: the 0 it
// stands for is written to the record's reserved dword.
void record(SettingsFile& file, const std::string& name, uint32_t size, uint32_t offset, uint32_t encodingChoice = 0)
{
    recordReadingPosition(file, name.data(), uint32_t(name.size()), size, offset, encodingChoice);
}

// Uses the same key of exact name and size as offsetOf().
uint32_t choiceOf(const SettingsFile& file, const std::string& name, uint32_t size)
{
    return savedEncodingChoice(file, name.data(), uint32_t(name.size()), size);
}

TEST(SettingsFile, ASequenceOfSavesBuildsTheFileByteForByte)
{
    SettingsFile file; // no file was read
    record(file, "a.txt", 100, 50);
    record(file, "b.txt", 200, 70);
    // The same name and size as the first save, so that record changes from 50 to 60 (3C) where it
    // stands. The count stays 2 and a.txt stays ahead of b.txt.
    record(file, "a.txt", 100, 60);
    const RecentFiles recent = listOf({"C:\\books\\b.txt", "D:\\a.txt"});

    // Spelled out again instead of calling sampleFixedPart(), so this test also guards against an
    // error in that helper.
    Bytes expected = text("Zorvaline cfg");
    add(expected, hex("64 00 00 00  01 00 00 00  01 00 00 00  B4 00 00 00  0C 00 00 00"));
    // The size checks pin the offset at which the next field starts. They are ASSERTs because a
    // slip in the expected bytes would make the final comparison meaningless.
    ASSERT_EQ(expected.size(), 33u);
    add(expected, hex("D1 F2 E0 ED E4 E0 F0 F2 ED FB E9 00"));
    ASSERT_EQ(expected.size(), 45u);
    add(expected, hex("F0 FF FF FF  07 00 00 00  84 03 00 00  C2 01 00 00  BC 02 00 00  01 02 03 CC 05 06 04 22"));
    add(expected, hex("54 69 6D 65 73 20 4E 65 77 20 52 6F 6D 61 6E")); // "Times New Roman"
    add(expected, Bytes(17, 0));
    ASSERT_EQ(expected.size(), 105u);
    add(expected, hex("33 22 11 00  D0 E0 F0 00  01 07 21 2C  0A 00 00 00  00 00 00 00"));
    ASSERT_EQ(expected.size(), 125u);
    add(expected, hex("F8 FF FF FF  0C 00 00 00  08 04 00 00  16 03 00 00"));
    add(expected, Bytes(48, 0));
    ASSERT_EQ(expected.size(), 189u);
    add(expected, hex("02 00 00 00"));
    add(expected, hex("11 00 00 00  3C 00 00 00  64 00 00 00  61 2E 74 78 74  00 00 00 00  00 00 00 00"));
    add(expected, hex("11 00 00 00  46 00 00 00  C8 00 00 00  62 2E 74 78 74  00 00 00 00  00 00 00 00"));
    ASSERT_EQ(expected.size(), 243u);
    // Two entries, the first of length 0x12: 4 for the length itself plus 14 characters.
    add(expected, hex("02 00 00 00  12 00 00 00"));
    add(expected, hex("43 3A 5C 62 6F 6F 6B 73 5C 62 2E 74 78 74")); // C:\books\b.txt
    add(expected, hex("0C 00 00 00  44 3A 5C 61 2E 74 78 74"));    // D:\a.txt

    EXPECT_EQ(buildSettingsFile(file, sampleSettings(), recent), expected);
}

TEST(SettingsFile, AWellFormedFileIsReadWhole)
{
    const Loaded loaded = load(sampleFile());
    // Compared as text, so one check covers the font, colours, levels, options and window, along
    // with the settings for which this file holds zeros.
    EXPECT_EQ(describe(loaded.fixed), describe(sampleSettings()));
    EXPECT_TRUE(loaded.recentReplaced);
    EXPECT_EQ(pathsOf(loaded.recent), kSampleRecent);
    EXPECT_EQ(offsetOf(loaded.file, "a.txt", 100), 50u);
    EXPECT_EQ(offsetOf(loaded.file, "b.txt", 200), 70u);
}

TEST(SettingsFile, ARebuildKeepsTheReservedBytesAndDropsWhatTrailsTheRecentBlock)
{
    Bytes original = sampleFile();
    // Gives reserved bytes a different value each, 0x79 to 0x7C here, so that a byte lost, zeroed
    // or moved by a rebuild is seen.
    for (size_t at = 121; at < 125; ++at)
        original[at] = uint8_t(at);
    // The sum is cut to eight bits, so byte 141 becomes 0x0D. That sets option bits 0, 2 and 3 and
    // leaves bit 4 clear, so bytes 142 to 149 are not taken for the night pair and must come back
    // as they were.
    for (size_t at = 141; at < 189; ++at)
        original[at] = uint8_t(0x80 + at);
    // Byte 150 is the full-screen column now, read into 30 .. 200.
    original[150] = 120;
    Bytes trailing = original;
    // Left from a longer content: what would read as a third entry, and more.
    add(trailing, hex("0B 00 00 00  43 3A 5C 6C 65 66 74  EE EE EE"));

    // Both inputs must rebuild to the same bytes. The recent count of 2 ends the list at 271, so
    // the 14 bytes behind it are not an entry even though they begin like one.
    for (const Bytes& bytes : {original, trailing}) {
        Loaded loaded = load(bytes);
        EXPECT_EQ(pathsOf(loaded.recent), kSampleRecent);
        EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), original);

        // A save after reading a book changes that book's offset and nothing else.
        record(loaded.file, "a.txt", 100, 0x01020304);
        Bytes changed = original;
        // 197 is the offset field of the first record. Its reserved dword was already 0, so the
        // save's default encoding choice changes nothing there.
        setDword(changed, 197, 0x01020304);
        EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), changed);
    }
}

TEST(SettingsFile, ABookIsFoundByItsExactNameAndSize)
{
    SettingsFile file;
    record(file, "a.txt", 100, 50);
    record(file, "a.txt", 100, 80); // a copy from another folder: the same record
    record(file, "a.txt", 101, 90); // edited, so its size changed
    record(file, "book1.txt", 500, 11);
    record(file, "book2.txt", 500, 22);
    record(file, "a.tx", 100, 33);

    // An offset of 0 means that no record may match. The rows try a neighbouring size, another
    // letter case, a trailing space, names differing in one character, and "a.tx", which is a
    // prefix of "a.txt" but a book of its own.
    const struct {
        const char* name;
        uint32_t size;
        uint32_t offset;
    } lookups[] = {
        {"a.txt", 100, 80}, {"a.txt", 101, 90},     {"a.txt", 102, 0},      {"book1.txt", 500, 11},
        {"book2.txt", 500, 22}, {"book3.txt", 500, 0}, {"a.tx", 100, 33},   {"A.txt", 100, 0},
        {"a.txt ", 100, 0}, {"", 0, 0},
    };
    for (const auto& row : lookups)
        EXPECT_EQ(offsetOf(file, row.name, row.size), row.offset) << row.name << ' ' << row.size;

    const Bytes built = buildSettingsFile(file, FixedSettings{}, RecentFiles{});
    // Six saves but five records, since the second save has the key of the first.
    EXPECT_EQ(dwordIn(built, kRecordCountAt), 5u);
}

// A file may hold the same name and size twice. Lookups and saves must agree on the first, or a
// saved place would not be the one read back.
TEST(SettingsFile, TheFirstOfTwoMatchingRecordsIsTheOneReadAndUpdated)
{
    Bytes bytes = sampleFixedPart();
    addDword(bytes, 2);
    addRecord(bytes, "a.txt", 100, 50);
    addRecord(bytes, "a.txt", 100, 90);
    addRecent(bytes, kSampleRecent);

    Loaded loaded = load(bytes);
    EXPECT_EQ(offsetOf(loaded.file, "a.txt", 100), 50u);
    record(loaded.file, "a.txt", 100, 60);
    Bytes expected = bytes;
    // Only the first record moves to 60. The duplicate keeps its 90 and its place, so a save does
    // not tidy the table.
    setDword(expected, 197, 60);
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);
}

TEST(SettingsFile, ARecordWithExtraDwordsIsUpdatedInPlace)
{
    Bytes bytes = sampleFixedPart();
    addDword(bytes, 2);
    // Two extras make this record 33 bytes long, from 193 to 226. The next one is found only if
    // the reader steps over the extras by their count.
    addRecord(bytes, "a.txt", 100, 50, {0xAAAA0001, 0xBBBB0002}, 7); // 193, extras at 218
    addRecord(bytes, "b.txt", 200, 70, {}, 9);                       // 226
    addRecent(bytes, kSampleRecent);

    Loaded loaded = load(bytes);
    EXPECT_EQ(pathsOf(loaded.recent), kSampleRecent);
    EXPECT_EQ(offsetOf(loaded.file, "b.txt", 200), 70u);

    // Both saves use the default encoding choice, which is why the reserved values 7 and 9 are
    // expected to become 0 below while the extras stay.
    record(loaded.file, "a.txt", 100, 60);
    record(loaded.file, "b.txt", 200, 75);
    Bytes expected = bytes;
    setDword(expected, 197, 60); // a's offset
    setDword(expected, 214, 0);  // a's reserved; its extra count and extras stay
    setDword(expected, 230, 75); // b's offset
    setDword(expected, 247, 0);  // b's reserved
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);

    // Adding a record behind one with extras must not disturb it. The image is read again to show
    // that all three can still be found.
    record(loaded.file, "c.txt", 300, 5);
    const Loaded again = load(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent));
    EXPECT_EQ(offsetOf(again.file, "a.txt", 100), 60u);
    EXPECT_EQ(offsetOf(again.file, "b.txt", 200), 75u);
    EXPECT_EQ(offsetOf(again.file, "c.txt", 300), 5u);
}

// A book without a record gives an empty list, the same answer as a record without bookmarks.
Bookmarks marksOf(const SettingsFile& file, const std::string& name, uint32_t size)
{
    return savedBookmarks(file, name.data(), uint32_t(name.size()), size);
}

// Replaces the whole list of a book. It returns false and changes nothing when the book has no
// record, so record() has to come first.
bool mark(SettingsFile& file, const std::string& name, uint32_t size, const Bookmarks& bookmarks)
{
    return recordBookmarks(file, name.data(), uint32_t(name.size()), size, bookmarks);
}

TEST(SettingsFile, TwoBookmarksAreTheRecordsExtraCountAndDwords)
{
    SettingsFile file;
    record(file, "a.txt", 100, 50);
    // The record made just above is needed here. Its two extras lengthen it before b.txt is added,
    // so b.txt has to land behind them.
    ASSERT_TRUE(mark(file, "a.txt", 100, {0x1234, 0x56789A}));
    record(file, "b.txt", 200, 70);
    const Bytes built = buildSettingsFile(file, sampleSettings(), listOf({"D:\\a.txt"}));

    Bytes expected = sampleFixedPart();
    add(expected, hex("02 00 00 00"));
    // The count 2 stands in the extra-count dword, and the bookmarks follow the reserved dword, so
    // 0x1234 appears as 34 12 00 00 at the record's end. The head length stays 0x11.
    add(expected, hex("11 00 00 00  32 00 00 00  64 00 00 00  61 2E 74 78 74  02 00 00 00  00 00 00 00"
                      "  34 12 00 00  9A 78 56 00"));
    add(expected, hex("11 00 00 00  46 00 00 00  C8 00 00 00  62 2E 74 78 74  00 00 00 00  00 00 00 00"));
    add(expected, hex("01 00 00 00  0C 00 00 00  44 3A 5C 61 2E 74 78 74"));
    EXPECT_EQ(built, expected);

    const Loaded loaded = load(built);
    // The parentheses keep the preprocessor from splitting the braced list at its comma into two
    // macro arguments.
    EXPECT_EQ(marksOf(loaded.file, "a.txt", 100), (Bookmarks{0x1234, 0x56789A}));
    EXPECT_EQ(marksOf(loaded.file, "b.txt", 200), Bookmarks{});
    EXPECT_EQ(offsetOf(loaded.file, "b.txt", 200), 70u);
    EXPECT_EQ(pathsOf(loaded.recent), (Paths{"D:\\a.txt"}));
    EXPECT_EQ(marksOf(loaded.file, "c.txt", 300), Bookmarks{});
}

// A record that grows or shrinks stays where it was; the records behind it
// and the recent list move with it, every byte of theirs as before.
TEST(SettingsFile, ARecordGrowsAndShrinksInPlace)
{
    // The neighbours carry marks of their own: reserved values 2 and 3, and an extra 0xCC01. An
    // error in moving the bytes around b.txt therefore shows on either side.
    Bytes original = sampleFixedPart();
    addDword(original, 3);
    addRecord(original, "a.txt", 100, 50, {}, 2);
    addRecord(original, "b.txt", 200, 70);
    addRecord(original, "c.txt", 300, 90, {0xCC01}, 3);
    addRecent(original, kSampleRecent);

    // The steps run on one loaded file, each starting from the last, so b.txt goes from none to 1,
    // 3, 1, 0, 2 and 0 bookmarks. Its record takes 29, 37, 29, 25, 33 and 25 bytes.
    const struct {
        Bookmarks bookmarks;
    } steps[] = {{{5}}, {{5, 6, 7}}, {{6}}, {{}}, {{1, 2}}, {{}}};
    Loaded loaded = load(original);
    for (const auto& step : steps) {
        ASSERT_TRUE(mark(loaded.file, "b.txt", 200, step.bookmarks));
        // Built afresh for each step, so an earlier step's leftovers in the table can't be part of
        // what is expected.
        Bytes expected = sampleFixedPart();
        addDword(expected, 3);
        addRecord(expected, "a.txt", 100, 50, {}, 2);
        addRecord(expected, "b.txt", 200, 70, step.bookmarks);
        addRecord(expected, "c.txt", 300, 90, {0xCC01}, 3);
        addRecent(expected, kSampleRecent);
        const Bytes built = buildSettingsFile(loaded.file, loaded.fixed, loaded.recent);
        EXPECT_EQ(built, expected) << step.bookmarks.size() << " bookmarks";
        const Loaded again = load(built);
        EXPECT_EQ(marksOf(again.file, "b.txt", 200), step.bookmarks);
        // c.txt lies behind the record that changed size, so its bookmark, offset and encoding
        // choice prove that it moved as a whole.
        EXPECT_EQ(marksOf(again.file, "c.txt", 300), (Bookmarks{0xCC01}));
        EXPECT_EQ(offsetOf(again.file, "c.txt", 300), 90u);
        EXPECT_EQ(choiceOf(again.file, "c.txt", 300), 3u);
        EXPECT_EQ(pathsOf(again.recent), kSampleRecent);
    }
    // Back to none: the file of today, byte for byte.
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), original);

    // A new book after a grown record goes behind the last one.
    ASSERT_TRUE(mark(loaded.file, "a.txt", 100, {9, 10}));
    record(loaded.file, "d.txt", 400, 11);
    Bytes expected = sampleFixedPart();
    addDword(expected, 4);
    addRecord(expected, "a.txt", 100, 50, {9, 10}, 2);
    addRecord(expected, "b.txt", 200, 70);
    addRecord(expected, "c.txt", 300, 90, {0xCC01}, 3);
    addRecord(expected, "d.txt", 400, 11);
    addRecent(expected, kSampleRecent);
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);
}

TEST(SettingsFile, BookmarksGoToTheFirstRecordOfTheKeyAndNeedOne)
{
    Bytes bytes = sampleFixedPart();
    addDword(bytes, 2);
    addRecord(bytes, "a.txt", 100, 50);
    addRecord(bytes, "a.txt", 100, 90, {0x77});
    addRecent(bytes, kSampleRecent);
    Loaded loaded = load(bytes);
    // The first record answers even though it has no bookmarks. The 0x77 in the second one is not
    // used as a fallback.
    EXPECT_EQ(marksOf(loaded.file, "a.txt", 100), Bookmarks{});

    ASSERT_TRUE(mark(loaded.file, "a.txt", 100, {3, 4}));
    EXPECT_EQ(marksOf(loaded.file, "a.txt", 100), (Bookmarks{3, 4}));
    Bytes expected = sampleFixedPart();
    addDword(expected, 2);
    addRecord(expected, "a.txt", 100, 50, {3, 4});
    addRecord(expected, "a.txt", 100, 90, {0x77});
    addRecent(expected, kSampleRecent);
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);

    // Another size, another name or no table at all: no record, nothing changed.
    EXPECT_FALSE(mark(loaded.file, "a.txt", 101, {1}));
    EXPECT_FALSE(mark(loaded.file, "a.tx", 100, {1}));
    // The refused calls must leave the image as it was, with no record added for the missing key.
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);
    SettingsFile empty;
    EXPECT_FALSE(mark(empty, "a.txt", 100, {1}));
    EXPECT_EQ(buildSettingsFile(empty, FixedSettings{}, RecentFiles{}),
              buildSettingsFile(SettingsFile{}, FixedSettings{}, RecentFiles{}));
}

// Another copy wrote the file: a book only read before takes the file's
// bookmarks as it takes its place, one recorded in this run keeps its own.
TEST(SettingsFile, AReadTakesTheFilesBookmarksOfBooksNotRecordedInThisRun)
{
    // Three books with different bookmark counts, so that after the merge the records grow, shrink
    // or stay in one pass.
    Bytes first = sampleFixedPart();
    addDword(first, 3);
    addRecord(first, "a.txt", 100, 50, {1, 2, 3});
    addRecord(first, "b.txt", 200, 70, {4});
    addRecord(first, "c.txt", 300, 90, {5, 6});
    addRecent(first, kSampleRecent);
    Loaded loaded = load(first);
    // This save is what marks b.txt as recorded in this run. a.txt and c.txt have only been read.
    record(loaded.file, "b.txt", 200, 75);
    ASSERT_TRUE(mark(loaded.file, "b.txt", 200, {40, 41}));

    // The same books in another order and with new places, plus d.txt. The order matters because
    // the merged table is expected to keep the one it already had.
    Bytes other = sampleFixedPart();
    addDword(other, 4);
    addRecord(other, "c.txt", 300, 95, {7, 8, 9, 10});
    addRecord(other, "b.txt", 200, 80, {});
    addRecord(other, "a.txt", 100, 55, {});
    addRecord(other, "d.txt", 400, 33, {11});
    addRecent(other, kSampleRecent);
    FixedSettings fixed = loaded.fixed;
    // Reads into the existing file object instead of a new one, so the two tables are merged.
    readSettingsImage(loaded.file, other.data(), uint32_t(other.size()), fixed, loaded.recent);

    Bytes expected = sampleFixedPart();
    addDword(expected, 4);
    // The file's empty list wins here too: a.txt loses bookmarks 1, 2 and 3, just as c.txt gains
    // two.
    addRecord(expected, "a.txt", 100, 55, {});
    addRecord(expected, "b.txt", 200, 75, {40, 41});
    addRecord(expected, "c.txt", 300, 95, {7, 8, 9, 10});
    // A book the table lacked is added behind the known ones, with its bookmarks.
    addRecord(expected, "d.txt", 400, 33, {11});
    addRecent(expected, kSampleRecent);
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);
    EXPECT_EQ(marksOf(loaded.file, "d.txt", 400), Bookmarks{11});
}

// A read after saves that did not reach the file (or after another copy
// wrote it) keeps what this run recorded and adds the file's other books.
TEST(SettingsFile, AReadKeepsThePlacesOfThisRunAndAddsTheOtherBooks)
{
    Loaded loaded = load(sampleFile());
    record(loaded.file, "a.txt", 100, 60);
    record(loaded.file, "c.txt", 300, 5);
    // Changes the list in this run to c, b, a. The two reads below have to keep c.txt in front
    // although neither file lists it.
    ASSERT_TRUE(bringToFront(loaded.recent, "C:\\c.txt"));
    const Bytes saved = buildSettingsFile(loaded.file, loaded.fixed, loaded.recent);

    // The save failed: the old file comes back and changes nothing.
    FixedSettings fixed = loaded.fixed;
    // The temporary image lives until the call has returned, which is long enough. True is
    // expected because the file has a usable list, even though merging it leaves this run's list
    // the same.
    EXPECT_TRUE(readSettingsImage(loaded.file, sampleFile().data(), kSampleFileSize, fixed, loaded.recent));
    EXPECT_EQ(offsetOf(loaded.file, "a.txt", 100), 60u);
    EXPECT_EQ(offsetOf(loaded.file, "c.txt", 300), 5u);
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), saved);

    // Another copy moved b on, left a elsewhere and read d (twice in its
    // table); c is not in its file.
    Bytes other = sampleFixedPart();
    addDword(other, 4);
    addRecord(other, "b.txt", 200, 80);
    addRecord(other, "d.txt", 400, 33, {0xDD}, 4);
    addRecord(other, "a.txt", 100, 10);
    addRecord(other, "d.txt", 400, 44);
    // a.txt is not in this list. It was only read before, so it should drop out, while c.txt, used
    // in this run, stays.
    addRecent(other, {"C:\\d.txt", "C:\\b.txt"});
    EXPECT_TRUE(readSettingsImage(loaded.file, other.data(), uint32_t(other.size()), fixed, loaded.recent));
    EXPECT_EQ(offsetOf(loaded.file, "a.txt", 100), 60u) << "recorded in this run";
    EXPECT_EQ(offsetOf(loaded.file, "b.txt", 200), 80u) << "only read before: the file's newer place";
    EXPECT_EQ(offsetOf(loaded.file, "c.txt", 300), 5u) << "recorded in this run, not in the file";
    EXPECT_EQ(offsetOf(loaded.file, "d.txt", 400), 33u) << "the first of its records in the file";
    // This run's entry first, then the file's list in its own order.
    EXPECT_EQ(pathsOf(loaded.recent), (Paths{"C:\\c.txt", "C:\\d.txt", "C:\\b.txt"}));

    // Four records, not five: d.txt is added once, from its first record, with that record's extra
    // and reserved dword. The others keep the order a, b, c.
    Bytes expected = sampleFixedPart();
    addDword(expected, 4);
    addRecord(expected, "a.txt", 100, 60);
    addRecord(expected, "b.txt", 200, 80);
    addRecord(expected, "c.txt", 300, 5);
    addRecord(expected, "d.txt", 400, 33, {0xDD}, 4);
    addRecent(expected, {"C:\\c.txt", "C:\\d.txt", "C:\\b.txt"});
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);
}

// Byte 141 was reserved: only its bit 0 means something now (set: the
// encoding is not found by itself), and every other bit comes back.
TEST(SettingsFile, TheFindEncodingOptionIsBitZeroOfByte141)
{
    // The bit is inverted, so the zero that a file without the option holds means on. Rows such as
    // 0x5A also set bit 4, which makes bytes 142 to 149 the night pair. Those are zero in the
    // sample file and so come back unchanged.
    const struct {
        uint8_t stored;
        bool on;
    } rows[] = {{0x00, true}, {0x01, false}, {0xFE, true}, {0xFF, false}, {0x5A, true}, {0xA5, false}};
    for (const auto& row : rows) {
        Bytes bytes = sampleFile();
        bytes[141] = row.stored;
        Loaded loaded = load(bytes);
        EXPECT_EQ(loaded.fixed.findEncoding, row.on) << int(row.stored);
        EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), bytes) << int(row.stored);

        loaded.fixed.findEncoding = !row.on;
        Bytes toggled = bytes;
        // Only bit 0 may flip: 0x5A has to become 0x5B, with the other seven bits carried over.
        toggled[141] ^= 0x01;
        EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), toggled) << int(row.stored);
    }
    // Without a file read, or one too short to hold the byte: on, and
    // written as the zero it always was.
    EXPECT_TRUE(FixedSettings{}.findEncoding);
    Bytes shortFile = sampleFile();
    shortFile[141] = 0x01;
    // Leaves the bytes at 0 to 140, so the 0x01 just stored is cut off and the built-in value has
    // to stand.
    shortFile.resize(141);
    EXPECT_TRUE(load(shortFile).fixed.findEncoding);
    FixedSettings off;
    off.findEncoding = false;
    EXPECT_EQ(buildSettingsFile(SettingsFile{}, FixedSettings{}, RecentFiles{})[141], 0x00);
    EXPECT_EQ(buildSettingsFile(SettingsFile{}, off, RecentFiles{})[141], 0x01);
}

// Bits 1 to 4 of byte 141 and bytes 142 to 150: full screen, the night
// page, the maximised state before full screen, the night pair (only once
// bit 4 says it was stored) and the column. A file of today has zeros there.
TEST(SettingsFile, TheReadingComfortSettingsLiveInReservedBytes)
{
    const Loaded today = load(sampleFile());
    EXPECT_FALSE(today.fixed.fullScreen);
    EXPECT_FALSE(today.fixed.nightPage);
    EXPECT_FALSE(today.fixed.maximizedBeforeFullScreen);
    EXPECT_FALSE(today.fixed.night.stored);
    EXPECT_EQ(today.fixed.night.text, 0x00BEBEBEu);
    EXPECT_EQ(today.fixed.night.background, 0x00161616u);
    EXPECT_EQ(int(today.fixed.fullScreenColumn), 70);
    EXPECT_EQ(buildSettingsFile(today.file, today.fixed, today.recent), sampleFile());

    // Each bit alone, then all four together (0x1E), then only the bits that are none of them
    // (0xE1), which must turn nothing on.
    const struct {
        uint8_t flags;
        bool fullScreen, night, maximized, pairStored;
    } bits[] = {
        {0x02, true, false, false, false}, {0x04, false, true, false, false}, {0x08, false, false, true, false},
        {0x10, false, false, false, true}, {0x1E, true, true, true, true},    {0xE1, false, false, false, false},
    };
    for (const auto& row : bits) {
        Bytes bytes = sampleFile();
        bytes[141] = row.flags;
        // The first colour takes 142 to 145 and the second 146 to 149. The top bytes 0xAA and 0x55
        // are there to be dropped: 0xAA302010 is read as 0x00302010.
        setDword(bytes, 142, 0xAA302010);
        setDword(bytes, 146, 0x55060504);
        const Loaded loaded = load(bytes);
        EXPECT_EQ(loaded.fixed.fullScreen, row.fullScreen) << int(row.flags);
        EXPECT_EQ(loaded.fixed.nightPage, row.night) << int(row.flags);
        EXPECT_EQ(loaded.fixed.maximizedBeforeFullScreen, row.maximized) << int(row.flags);
        EXPECT_EQ(loaded.fixed.night.stored, row.pairStored) << int(row.flags);
        // Without bit 4 the bytes are not the pair: the defaults stand.
        EXPECT_EQ(loaded.fixed.night.text, row.pairStored ? 0x00302010u : 0x00BEBEBEu) << int(row.flags);
        EXPECT_EQ(loaded.fixed.night.background, row.pairStored ? 0x00060504u : 0x00161616u) << int(row.flags);
        // Without bit 4 the eight bytes are carried through untouched, top bytes included.
        Bytes expected = bytes;
        if (row.pairStored) {
            // Written back without the top byte a palette colour would have.
            expected[145] = 0;
            expected[149] = 0;
        }
        EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected) << int(row.flags);
    }

    // Each written only once changed: the pair and its bit together.
    Loaded changed = load(sampleFile());
    changed.fixed.night = {true, 0x00010203, 0x00040506};
    changed.fixed.nightPage = true;
    changed.fixed.fullScreen = true;
    Bytes expected = sampleFile();
    // Bit 1 for full screen, bit 2 for the night page and bit 4 for the stored pair: 0x02 + 0x04 +
    // 0x10.
    expected[141] = 0x16;
    setDword(expected, 142, 0x00010203);
    setDword(expected, 146, 0x00040506);
    EXPECT_EQ(buildSettingsFile(changed.file, changed.fixed, changed.recent), expected);

    // 0 stands for the built-in 70, and 70 is written back as 0. Values from 1 to 254 are brought
    // into 30 to 200, so 29 becomes 30 and 201 becomes 200. 255 is kept as it is.
    const struct {
        uint8_t stored;
        uint8_t read;
        uint8_t written;
    } columns[] = {{0, 70, 0},     {1, 30, 30},     {29, 30, 30},   {30, 30, 30},   {70, 70, 0},
                   {200, 200, 200}, {201, 200, 200}, {254, 200, 200}, {255, 255, 255}};
    for (const auto& row : columns) {
        Bytes bytes = sampleFile();
        bytes[150] = row.stored;
        const Loaded loaded = load(bytes);
        EXPECT_EQ(int(loaded.fixed.fullScreenColumn), int(row.read)) << int(row.stored);
        EXPECT_EQ(int(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent)[150]), int(row.written))
            << int(row.stored);
    }
    // A file that ends inside the pair is not read past: the pair stays as
    // it was, and the save says so in bit 4 (the file had no pair to carry).
    Bytes cut = sampleFile();
    cut[141] = 0x10 | 0x04;
    // 147 bytes hold all of the first colour but just one byte of the second. The pair is taken
    // whole or not at all, so the first must not be read on its own.
    cut.resize(147);
    Loaded shortFile = load(cut);
    EXPECT_FALSE(shortFile.fixed.night.stored);
    EXPECT_EQ(shortFile.fixed.night.text, 0x00BEBEBEu);
    EXPECT_TRUE(shortFile.fixed.nightPage);
    EXPECT_EQ(int(buildSettingsFile(shortFile.file, shortFile.fixed, shortFile.recent)[141]), 0x04);
    Loaded held;
    // A pair already in memory before the read. load() starts from fresh settings, so this case
    // makes its own exact-size block and calls the reader directly.
    held.fixed.night = {true, 0x00010203, 0x00040506};
    std::unique_ptr<uint8_t[]> exact(new uint8_t[cut.size()]);
    std::memcpy(exact.get(), cut.data(), cut.size());
    readSettingsImage(held.file, exact.get(), uint32_t(cut.size()), held.fixed, held.recent);
    EXPECT_TRUE(held.fixed.night.stored) << "a pair the file does not hold is kept";
    EXPECT_EQ(held.fixed.night.background, 0x00040506u);
    const Bytes written = buildSettingsFile(held.file, held.fixed, held.recent);
    // The night page bit comes from the short file (0x04) and the pair bit from memory (0x10).
    EXPECT_EQ(int(written[141]), 0x14);
    EXPECT_EQ(dwordIn(written, 146), 0x00040506u);
}

// The reader's choice of encoding rides in the record's reserved dword;
// a book never re-encoded keeps writing 0 there.
TEST(SettingsFile, TheEncodingChoiceIsTheRecordsReservedDword)
{
    Loaded loaded = load(sampleFile());
    // The sample's reserved dword is 0 here. It reads the same as a book with no record at all,
    // which d.txt shows below.
    EXPECT_EQ(choiceOf(loaded.file, "a.txt", 100), kEncodingFound);
    record(loaded.file, "a.txt", 100, 50, 3); // in place
    record(loaded.file, "c.txt", 300, 5, 4);  // a new record
    // Records the place b.txt already had with choice 0, so its bytes are expected not to change.
    record(loaded.file, "b.txt", 200, 70, 0);
    EXPECT_EQ(choiceOf(loaded.file, "a.txt", 100), 3u);
    EXPECT_EQ(choiceOf(loaded.file, "c.txt", 300), 4u);
    EXPECT_EQ(choiceOf(loaded.file, "b.txt", 200), 0u);
    EXPECT_EQ(choiceOf(loaded.file, "d.txt", 400), kEncodingFound);

    Bytes expected = sampleFixedPart();
    addDword(expected, 3);
    addRecord(expected, "a.txt", 100, 50, {}, 3);
    addRecord(expected, "b.txt", 200, 70);
    addRecord(expected, "c.txt", 300, 5, {}, 4);
    addRecent(expected, kSampleRecent);
    const Bytes saved = buildSettingsFile(loaded.file, loaded.fixed, loaded.recent);
    EXPECT_EQ(saved, expected);

    // A later choice replaces the earlier, and going back to the found
    // encoding is never a choice written as anything but 0.
    record(loaded.file, "a.txt", 100, 50, 1);
    EXPECT_EQ(choiceOf(loaded.file, "a.txt", 100), 1u);

    // Read back by another run, and taken in by a read over this run's
    // table: a book recorded in this run keeps its own choice, one only
    // read before takes the file's.
    EXPECT_EQ(choiceOf(load(saved).file, "c.txt", 300), 4u);
    Bytes other = sampleFixedPart();
    addDword(other, 2);
    addRecord(other, "a.txt", 100, 50, {}, 2);
    addRecord(other, "d.txt", 400, 9, {}, 2);
    addRecent(other, kSampleRecent);
    Loaded fresh = load(sampleFile());
    // The other file has no b.txt, so this choice can come only from this run.
    record(fresh.file, "b.txt", 200, 70, 4);
    FixedSettings fixed = fresh.fixed;
    readSettingsImage(fresh.file, other.data(), uint32_t(other.size()), fixed, fresh.recent);
    EXPECT_EQ(choiceOf(fresh.file, "a.txt", 100), 2u) << "only read before: the file's";
    EXPECT_EQ(choiceOf(fresh.file, "b.txt", 200), 4u) << "recorded in this run";
    EXPECT_EQ(choiceOf(fresh.file, "d.txt", 400), 2u) << "a book the table lacked";
}

// The recent block is read only behind at least one valid record. With a count of 0 the two paths
// in the file are ignored.
TEST(SettingsFile, AnEmptyPositionTableGivesNoRecentList)
{
    Bytes bytes = sampleFixedPart();
    addDword(bytes, 0);
    addRecent(bytes, kSampleRecent);

    Loaded loaded = load(bytes);
    EXPECT_FALSE(loaded.recentReplaced);
    EXPECT_EQ(pathsOf(loaded.recent), kOldRecent);
    EXPECT_EQ(offsetOf(loaded.file, "a.txt", 100), 0u);

    Bytes expected = sampleFixedPart();
    // The list from memory is still written behind the empty table: one entry of length 0x0E,
    // which is 4 plus the 10 characters of the old path.
    add(expected, hex("00 00 00 00  01 00 00 00  0E 00 00 00  43 3A 5C 6F 6C 64 2E 74 78 74")); // C:\old.txt
    EXPECT_EQ(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), expected);
}

// Which fixed-part fields a file of each length gives: F font, T text
// colour, B background, M mode, s h w the three levels, O options, R rect.
TEST(SettingsFile, AShortFileGivesTheFieldsThatLieWhollyInside)
{
    // The sizes sit on either side of each field's end. The font ends at 105, so 104 bytes give no
    // part of it; the options take 117 to 120, so 120 bytes fall one short; the window needs all
    // 16 bytes up to 141.
    const struct {
        uint32_t size;
        const char* taken;
    } rows[] = {
        {0, "........."},   {44, "........."},  {104, "........."}, {105, "F........"}, {108, "F........"},
        {109, "FT......."}, {112, "FT......."}, {113, "FTB......"}, {114, "FTBM....."}, {115, "FTBMs...."},
        {116, "FTBMsh..."}, {117, "FTBMshw.."}, {120, "FTBMshw.."}, {121, "FTBMshwO."}, {140, "FTBMshwO."},
        {141, "FTBMshwOR"}, {189, "FTBMshwOR"},
    };
    const FixedSettings builtIn;
    const FixedSettings sample = sampleSettings();
    for (const auto& row : rows) {
        Bytes bytes = sampleFile();
        bytes.resize(row.size);
        const std::string t = row.taken;
        // Starts from the built-in values, so a group whose letter is missing keeps them without
        // an else branch.
        FixedSettings expected;
        if (t[0] == 'F')
            expected.font = sample.font;
        expected.textColor = t[1] == 'T' ? sample.textColor : builtIn.textColor;
        expected.backgroundColor = t[2] == 'B' ? sample.backgroundColor : builtIn.backgroundColor;
        expected.scrollMode = t[3] == 'M' ? sample.scrollMode : builtIn.scrollMode;
        expected.smoothLevel = t[4] == 's' ? sample.smoothLevel : builtIn.smoothLevel;
        expected.halfScreenLevel = t[5] == 'h' ? sample.halfScreenLevel : builtIn.halfScreenLevel;
        expected.waveLevel = t[6] == 'w' ? sample.waveLevel : builtIn.waveLevel;
        if (t[7] == 'O') {
            expected.autoOpenLast = sample.autoOpenLast;
            expected.smoothNewLine = sample.smoothNewLine;
            expected.instantHalfShift = sample.instantHalfShift;
            expected.startMaximized = sample.startMaximized;
        }
        if (t[8] == 'R')
            expected.restoredRect = sample.restoredRect;

        const Loaded loaded = load(bytes);
        EXPECT_EQ(describe(loaded.fixed), describe(expected)) << row.size << " bytes";
        // Even 189 bytes, the complete fixed part, end before the record count, so no list can
        // follow.
        EXPECT_FALSE(loaded.recentReplaced) << row.size << " bytes";
    }
}

TEST(SettingsFile, ValuesOutsideTheirFormAreBroughtIn)
{
    Bytes bytes = sampleFile();
    // All 32 bytes are W, with no terminator. The last one has to give way to a zero, which leaves
    // 31 characters.
    std::memset(bytes.data() + 73, 'W', 32); // a face name filling its field
    setDword(bytes, 105, 0x01112233);        // a palette-relative colour
    // The low four bits, which hold the known options, are clear. All four must read as off,
    // whatever the higher bits say.
    setDword(bytes, 117, 0xFFFFFFF0);        // only unknown option bits
    const Loaded loaded = load(bytes);
    EXPECT_EQ(std::string(loaded.fixed.font.lfFaceName), std::string(31, 'W'));
    EXPECT_EQ(loaded.fixed.textColor, 0x00112233u);
    EXPECT_FALSE(loaded.fixed.autoOpenLast || loaded.fixed.smoothNewLine || loaded.fixed.instantHalfShift ||
                 loaded.fixed.startMaximized);
}

// For sizes up to the sample's 271. A larger one would pad with zeros instead of cutting.
Bytes cut(size_t size)
{
    Bytes b = sampleFile();
    b.resize(size);
    return b;
}

// Overwrites dwords given as offset and value. The image keeps its length, so a false count or
// length stands among otherwise valid data.
Bytes patched(std::vector<std::pair<size_t, uint32_t>> dwords)
{
    Bytes b = sampleFile();
    for (const auto& [at, value] : dwords)
        setDword(b, at, value);
    return b;
}

// Stores the four bytes at 113 to 116 unchecked, so a row can hold modes and levels that a save
// would not write.
Bytes levels(uint8_t mode, uint8_t smooth, uint8_t halfScreen, uint8_t wave)
{
    Bytes b = sampleFile();
    b[113] = mode;
    b[114] = smooth;
    b[115] = halfScreen;
    b[116] = wave;
    return b;
}

// Writes the real number of paths first and then replaces it, so the count may disagree with the
// entries that follow.
Bytes withRecent(uint32_t count, const Paths& paths)
{
    Bytes b = sampleTable();
    addRecent(b, paths);
    setDword(b, kRecentCountAt, count);
    return b;
}

Paths numbered(int count)
{
    Paths paths;
    for (int k = 0; k < count; ++k)
        paths.push_back("C:\\p" + std::to_string(k) + ".txt");
    return paths;
}

// A record whose head of 8 bytes has no room for its offset and size; its
// extra count and reserved dword would still fit.
Bytes shortHead()
{
    Bytes b = sampleFixedPart();
    addDword(b, 1);
    // Read as a record it would end exactly where the recent block begins, so a check against the
    // end of the file would not stop it. The minimum head length of 12 has to.
    add(b, hex("08 00 00 00  05 00 00 00  00 00 00 00  00 00 00 00"));
    addRecent(b, kSampleRecent);
    return b;
}

// n must not exceed the number of paths.
Paths firstOf(const Paths& paths, size_t n) { return Paths(paths.begin(), paths.begin() + n); }

// One damaged image and what should still be read from it. The fields from mode on are results,
// not input.
struct MalformedCase {
    const char* what;
    Bytes file;
    // A stored mode above 2 is expected to give Wave. An image that ends before the mode gives
    // Smooth, the built-in one.
    ScrollMode mode;
    // Each level is brought into its own range, 1 to 20 for smooth and 1 to 61 for the others, so
    // stored levels of 21, 62 and 62 are read as 20, 61 and 61.
    uint8_t smooth, halfScreen, wave;
    // 0 means no record. Reading stops at the first bad record and keeps those before it: a head
    // length of 11 in the first gives 0 and 0, a length of 0 in the second gives 50 and 0.
    uint32_t offsetOfA, offsetOfB;
    // An entry that overruns the file or has a length below 4 ends the list, because the next one
    // can't be located. An entry with an unusable path, such as an empty or overlong one, is
    // skipped and the next is read. With nothing usable the old list stays.
    Paths recent;
};

constexpr ScrollMode kSmooth = ScrollMode::Smooth;
constexpr ScrollMode kHalf = ScrollMode::HalfScreen;
constexpr ScrollMode kWave = ScrollMode::Wave;
// Large enough to wrap 32-bit sums: 193 + 0xFFFFFFFF comes out as 192, which looks like a position
// inside the file. Limits have to be checked against the bytes that remain.
constexpr uint32_t kHuge = 0xFFFFFFFF;

// A huge record count still yields both records, because the third would start at 243, where the
// recent count 2 is too small for a head length. The list is lost with it, as its start is then
// unknown. A huge recent count does no such harm: the entries simply run out.
const MalformedCase kMalformed[] = {
    {"empty", cut(0), kSmooth, 20, 61, 61, 0, 0, kOldRecent},
    {"10 bytes", cut(10), kSmooth, 20, 61, 61, 0, 0, kOldRecent},
    {"188 bytes", cut(188), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"192 bytes", cut(192), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"193 bytes", cut(193), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"first record cut", cut(215), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"no recent block", cut(kRecentCountAt), kHalf, 7, 33, 44, 50, 70, kOldRecent},
    {"record count huge", patched({{kRecordCountAt, kHuge}}), kHalf, 7, 33, 44, 50, 70, kOldRecent},
    {"record length huge", patched({{kRecordALengthAt, kHuge}}), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"record length 11", patched({{kRecordALengthAt, 11}}), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"second record length 0", patched({{kRecordBLengthAt, 0}}), kHalf, 7, 33, 44, 50, 0, kOldRecent},
    {"second record length huge", patched({{kRecordBLengthAt, kHuge}}), kHalf, 7, 33, 44, 50, 0, kOldRecent},
    {"record head of 8 bytes", shortHead(), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"extra count huge", patched({{kRecordAExtraAt, kHuge}}), kHalf, 7, 33, 44, 0, 0, kOldRecent},
    {"recent count 0", patched({{kRecentCountAt, 0}}), kHalf, 7, 33, 44, 50, 70, kOldRecent},
    {"recent count 11", withRecent(11, numbered(11)), kHalf, 7, 33, 44, 50, 70, firstOf(numbered(11), 10)},
    {"recent count huge", patched({{kRecentCountAt, kHuge}}), kHalf, 7, 33, 44, 50, 70, kSampleRecent},
    {"recent count above the entries", patched({{kRecentCountAt, 3}}), kHalf, 7, 33, 44, 50, 70, kSampleRecent},
    {"recent entry length huge", patched({{kRecentSecondLengthAt, kHuge}}), kHalf, 7, 33, 44, 50, 70,
     firstOf(kSampleRecent, 1)},
    {"recent entry one byte past the end", patched({{kRecentSecondLengthAt, 13}}), kHalf, 7, 33, 44, 50, 70,
     firstOf(kSampleRecent, 1)},
    {"recent block cut in an entry", cut(kSampleFileSize - 6), kHalf, 7, 33, 44, 50, 70, firstOf(kSampleRecent, 1)},
    {"recent entry length below 4", patched({{kRecentFirstLengthAt, 3}}), kHalf, 7, 33, 44, 50, 70, kOldRecent},
    {"recent path past the longest", withRecent(2, {std::string(kRecentPathMax + 45, 'p'), "C:\\a.txt"}), kHalf, 7,
     33, 44, 50, 70, {"C:\\a.txt"}},
    {"recent paths one past and at the longest",
     withRecent(2, {std::string(kRecentPathMax + 1, 'q'), std::string(kRecentPathMax, 'r')}), kHalf, 7, 33, 44, 50,
     70, {std::string(kRecentPathMax, 'r')}},
    {"recent paths of 300 and 256 bytes", withRecent(2, {std::string(300, 's'), std::string(256, 't')}), kHalf, 7,
     33, 44, 50, 70, {std::string(300, 's'), std::string(256, 't')}},
    {"recent path holding a zero", withRecent(2, {std::string("C:\\b\0.txt", 9), "C:\\a.txt"}), kHalf, 7, 33, 44,
     50, 70, {"C:\\a.txt"}},
    {"recent path empty", withRecent(2, {"", "C:\\a.txt"}), kHalf, 7, 33, 44, 50, 70, {"C:\\a.txt"}},
    {"mode 7", levels(7, 7, 33, 44), kWave, 7, 33, 44, 50, 70, kSampleRecent},
    {"mode 3", levels(3, 7, 33, 44), kWave, 7, 33, 44, 50, 70, kSampleRecent},
    {"levels 0 200 0", levels(0, 0, 200, 0), kSmooth, 1, 61, 1, 50, 70, kSampleRecent},
    {"levels 200 0 200", levels(2, 200, 0, 200), kWave, 20, 1, 61, 50, 70, kSampleRecent},
    {"levels one past the top", levels(1, 21, 62, 62), kHalf, 20, 61, 61, 50, 70, kSampleRecent},
    {"levels at the edges", levels(1, 20, 61, 1), kHalf, 20, 61, 1, 50, 70, kSampleRecent},
};

TEST(SettingsFile, AMalformedFileGivesWhatIsValidInIt)
{
    // The patched rows depend on the offset constants, and this stops the test if the sample no
    // longer has the size they were worked out for.
    ASSERT_EQ(sampleFile().size(), kSampleFileSize);
    for (const MalformedCase& row : kMalformed) {
        Loaded loaded = load(row.file);
        EXPECT_EQ(loaded.fixed.scrollMode, row.mode) << row.what;
        EXPECT_EQ(int(loaded.fixed.smoothLevel), int(row.smooth)) << row.what;
        EXPECT_EQ(int(loaded.fixed.halfScreenLevel), int(row.halfScreen)) << row.what;
        EXPECT_EQ(int(loaded.fixed.waveLevel), int(row.wave)) << row.what;
        EXPECT_EQ(offsetOf(loaded.file, "a.txt", 100), row.offsetOfA) << row.what;
        EXPECT_EQ(offsetOf(loaded.file, "b.txt", 200), row.offsetOfB) << row.what;
        EXPECT_EQ(pathsOf(loaded.recent), row.recent) << row.what;

        // A rebuild holds the valid records under their own count, so the
        // list behind them is found; behind an empty table it is not read.
        const Paths unread = {"C:\\unread.txt"};
        // Works because both sample offsets are non-zero whenever their record was read.
        const bool anyRecord = row.offsetOfA != 0 || row.offsetOfB != 0;
        const Loaded rebuilt = load(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), unread);
        EXPECT_EQ(offsetOf(rebuilt.file, "a.txt", 100), row.offsetOfA) << row.what;
        EXPECT_EQ(offsetOf(rebuilt.file, "b.txt", 200), row.offsetOfB) << row.what;
        EXPECT_EQ(pathsOf(rebuilt.recent), anyRecord ? row.recent : unread) << row.what;

        // One new record makes every table non-empty. The list written behind it must then be
        // found in all rows, including those where the first rebuild had no records.
        record(loaded.file, "new.txt", 9, 5);
        const Loaded again = load(buildSettingsFile(loaded.file, loaded.fixed, loaded.recent), unread);
        EXPECT_EQ(offsetOf(again.file, "a.txt", 100), row.offsetOfA) << row.what;
        EXPECT_EQ(offsetOf(again.file, "b.txt", 200), row.offsetOfB) << row.what;
        EXPECT_EQ(offsetOf(again.file, "new.txt", 9), 5u) << row.what;
        EXPECT_EQ(pathsOf(again.recent), row.recent) << row.what;
    }
}

} // namespace
