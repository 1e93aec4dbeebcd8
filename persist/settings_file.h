// The settings file "zorva.cfg": its fixed part as plain numbers, the table
// of saved reading positions, and the bytes a save writes. The shell does
// the file calls, the window placement and the speed slider around these.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "persist/recent_files.h"
#include "persist/scroll_mode.h"

constexpr uint32_t kFixedPartSize = 189; // the position table starts here
constexpr uint32_t kFaceNameSize = 32;

// The 60 bytes at offset 45: the fields of a LOGFONTA, in its order.
struct FontDescription {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[kFaceNameSize]; // Windows-1251, zero-terminated
};
static_assert(sizeof(FontDescription) == 60, "the shell copies it to and from a LOGFONTA");

// The main window's restored rectangle, in workspace coordinates.
struct WindowRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A pair of colours kept only once the reader has changed it.
struct StoredPair {
    bool stored;
    uint32_t text;
    uint32_t background;
};

constexpr uint32_t kNightText = 0x00BEBEBE;       // RGB(190, 190, 190)
constexpr uint32_t kNightBackground = 0x00161616; // RGB(22, 22, 22)
// The full-screen column in average letters; kWholeWidth for no column.
constexpr uint8_t kColumnBuiltIn = 70;
constexpr uint8_t kColumnLeast = 30;
constexpr uint8_t kColumnMost = 200;
constexpr uint8_t kWholeWidth = 255;

// What the fixed part holds, starting from the built-in values. The font
// starts all zero: without a file the font Part supplies its default.
struct FixedSettings {
    FontDescription font{};
    uint32_t textColor = 0x00000000;
    uint32_t backgroundColor = 0x00FFFFFF;
    ScrollMode scrollMode = ScrollMode::Smooth;
    uint8_t smoothLevel = 20;
    uint8_t halfScreenLevel = 61;
    uint8_t waveLevel = 61;
    bool autoOpenLast = true;
    bool smoothNewLine = false;
    bool instantHalfShift = false;
    bool startMaximized = false;
    bool findEncoding = true; // bit 0 of byte 141, set when off
    WindowRect restoredRect{0, 0, 600, 300};
    // Byte 141's bits 1 to 4, the night pair and the column: a file written
    // before them (all zero) means a window in day colours.
    bool fullScreen = false;
    bool nightPage = false;
    bool maximizedBeforeFullScreen = false;
    StoredPair night{false, kNightText, kNightBackground};
    uint8_t fullScreenColumn = kColumnBuiltIn;
};

// The working state of the settings file, owned by the persistence code.
struct SettingsFile {
    std::vector<uint8_t> image;     // the file as last read; source of the reserved bytes
    std::vector<uint8_t> tableCopy; // the table the reads and this run's records made; edited here
    bool headerApplied = false;     // for the shell: the fixed part is applied once per run
    std::unordered_set<std::string> madeInRun; // keys of the records recorded in this run
};

extern SettingsFile gSettingsFile;

// Takes a file's bytes as the new image. Every field of the fixed part that
// lies wholly inside the file overwrites its value in `fixed` (pass the
// current settings; the others keep theirs), levels brought into their
// mode's range. A table copy without records becomes the file's table.
// Otherwise the file's records are taken in without losing any: a book the
// table copy lacks is added behind its records, a book it has but did not
// record in this run takes the file's offset, and a book recorded in this
// run keeps its own (offset and encoding choice). The file's recent list is taken in by takeInReadList,
// and true returned, only when the position table is not empty and a
// recent-files block with at least one usable entry lies behind it. A short
// or damaged file is read as far as it holds whole fields and records.
bool readSettingsImage(SettingsFile& file, const uint8_t* bytes, uint32_t size, FixedSettings& fixed,
                       RecentFiles& recent);

// The saved reading offset of the first record, in file order, whose file
// size and name equal the key byte for byte; 0 without one.
uint32_t savedOffset(const SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize);

// A record's reserved dword: 0 when the book's encoding was found by itself
// or never chosen, else 1 + the encoding the reader chose for it (1 ANSI,
// 2 866, 3 KOI8-R, 4 UTF-8). Records of books never re-encoded stay as
// they were always written.
constexpr uint32_t kEncodingFound = 0;

// The encoding choice of the first record of the key; kEncodingFound
// without one.
uint32_t savedEncodingChoice(const SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize);

// Saves `offset` and the encoding choice for the key: into the first
// matching record, or into a new record at the end of the table.
void recordReadingPosition(SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize,
                           uint32_t offset, uint32_t encodingChoice);

// The bookmarks kept in the first record of the key: its extra dwords, as
// the file holds them; none without a record.
std::vector<uint32_t> savedBookmarks(const SettingsFile& file, const char* name, uint32_t nameLength,
                                     uint32_t fileSize);

// Puts `bookmarks` as the extra dwords of the first record of the key (its
// extra count their number). A record that grows or shrinks is rewritten
// where it stands and the records behind it move with it, so the table keeps
// its order. False, and nothing changed, without a record of the key.
bool recordBookmarks(SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize,
                     const std::vector<uint32_t>& bookmarks);

// The whole new content of the file: the fixed part from `fixed` with the
// reserved bytes of the image last read, the position table of the table
// copy, then the recent-files block of `recent`. The file is written with it
// from its first byte and never shortened.
std::vector<uint8_t> buildSettingsFile(const SettingsFile& file, const FixedSettings& fixed,
                                       const RecentFiles& recent);
