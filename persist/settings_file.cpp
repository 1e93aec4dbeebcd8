#include "persist/settings_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

SettingsFile gSettingsFile;

namespace {

// Offsets of the fixed part.
constexpr uint32_t kMagicAt = 0;
constexpr uint32_t kConstantsAt = 13;
constexpr uint32_t kNameFieldAt = 33;
constexpr uint32_t kFontAt = 45;
constexpr uint32_t kFontSize = 60;
constexpr uint32_t kTextColorAt = 105;
constexpr uint32_t kBackgroundColorAt = 109;
constexpr uint32_t kScrollModeAt = 113;
constexpr uint32_t kSmoothLevelAt = 114;
constexpr uint32_t kHalfScreenLevelAt = 115;
constexpr uint32_t kWaveLevelAt = 116;
constexpr uint32_t kOptionFlagsAt = 117;
constexpr uint32_t kReservedAt = 121;
constexpr uint32_t kRectAt = 125;
constexpr uint32_t kRectSize = 16;
constexpr uint32_t kReservedTailAt = 141;

const char kMagic[13] = {'Z', 'o', 'r', 'v', 'a', 'l', 'i', 'n', 'e', ' ', 'c', 'f', 'g'};
const uint32_t kConstants[5] = {100, 1, 1, 180, 12};
// "Стандартный" in Windows-1251 with its zero, spelt out so that no source
// or execution character set can change it.
const uint8_t kNameField[12] = {0xD1, 0xF2, 0xE0, 0xED, 0xE4, 0xE0, 0xF0, 0xF2, 0xED, 0xFB, 0xE9, 0x00};

constexpr uint32_t kAutoOpenLastBit = 1;
constexpr uint32_t kSmoothNewLineBit = 2;
constexpr uint32_t kInstantHalfShiftBit = 4;
constexpr uint32_t kStartMaximizedBit = 8;
constexpr uint32_t kEncodingFlagsAt = 141;
constexpr uint8_t kFindEncodingOffBit = 1; // clear in every file written before the option

constexpr uint32_t kRecordHeadMin = 12; // head length, offset, size
constexpr uint32_t kRecordTail = 8;     // extra count, reserved
constexpr uint32_t kOffsetInRecord = 4;
// Behind the head: the extra count, then the reserved dword.
constexpr uint32_t kChoiceBehindHead = 4;

uint32_t dwordAt(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void putDwordAt(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

void appendDword(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    putDwordAt(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Bytes of unknown length from a file: every read asks first whether the
// field lies wholly inside. 64-bit positions, so no length from the file
// can wrap a sum around.
struct ByteSpan {
    const uint8_t* bytes;
    uint64_t size;

    bool holds(uint64_t at, uint64_t length) const { return at <= size && length <= size - at; }
    uint32_t dword(uint64_t at) const { return dwordAt(bytes + at); }
};

ByteSpan spanOf(const std::vector<uint8_t>& buffer)
{
    return ByteSpan{buffer.data(), buffer.size()};
}

// Walks the position table in file order. It stops at the record count or
// at the first record that does not lie wholly inside the table copy (head
// shorter than 12, or head, extra count, reserved dword or extras running
// past the end): what follows such a record cannot be found, so the records
// before it are all the table has.
class RecordWalk {
public:
    explicit RecordWalk(const std::vector<uint8_t>& table)
        : span_(spanOf(table)), declared_(span_.holds(0, 4) ? span_.dword(0) : 0)
    {
    }

    // The start of the next record and its head length L.
    bool next(uint64_t& start, uint32_t& headLength)
    {
        if (taken_ == declared_ || broken_)
            return false;
        const uint64_t at = end_;
        if (!span_.holds(at, 4) || span_.dword(at) < kRecordHeadMin ||
            !span_.holds(at, uint64_t(span_.dword(at)) + kRecordTail)) {
            broken_ = true;
            return false;
        }
        const uint32_t head = span_.dword(at);
        const uint64_t length = uint64_t(head) + kRecordTail + 4 * uint64_t(span_.dword(at + head));
        if (!span_.holds(at, length)) {
            broken_ = true;
            return false;
        }
        start = at;
        headLength = head;
        end_ = at + length;
        ++taken_;
        return true;
    }

    uint32_t declared() const { return declared_; }
    uint32_t taken() const { return taken_; }
    bool complete() const { return taken_ == declared_; }
    uint64_t end() const { return end_; } // just behind the last record taken

private:
    ByteSpan span_;
    uint32_t declared_;
    uint32_t taken_ = 0;
    uint64_t end_ = 4;
    bool broken_ = false;
};

bool recordMatches(const std::vector<uint8_t>& table, uint64_t start, uint32_t headLength, const char* name,
                   uint32_t nameLength, uint32_t fileSize)
{
    const uint8_t* record = table.data() + start;
    return dwordAt(record + 8) == fileSize && headLength - kRecordHeadMin == nameLength &&
           (nameLength == 0 || std::memcmp(record + kRecordHeadMin, name, nameLength) == 0);
}

// A record's key as one string: the size's four bytes, then the name.
std::string keyOf(const char* name, uint32_t nameLength, uint32_t fileSize)
{
    std::string key(4 + size_t(nameLength), '\0');
    putDwordAt(reinterpret_cast<uint8_t*>(&key[0]), fileSize);
    if (nameLength != 0)
        std::memcpy(&key[4], name, nameLength);
    return key;
}

std::string keyAt(const std::vector<uint8_t>& table, uint64_t start, uint32_t headLength)
{
    const uint8_t* record = table.data() + start;
    return keyOf(reinterpret_cast<const char*>(record + kRecordHeadMin), headLength - kRecordHeadMin,
                 dwordAt(record + 8));
}

// The first record of each key in `read` is the one a lookup finds there;
// later ones of the same key are passed over.
void takeInReadTable(SettingsFile& file, const std::vector<uint8_t>& read)
{
    std::vector<uint8_t>& table = file.tableCopy;
    std::unordered_map<std::string, uint64_t> known;
    RecordWalk walk(table);
    uint64_t start;
    uint32_t headLength;
    while (walk.next(start, headLength))
        known.emplace(keyAt(table, start, headLength), start);

    std::unordered_set<std::string> seen;
    std::vector<uint8_t> added;
    uint32_t addedCount = 0;
    RecordWalk readWalk(read);
    while (readWalk.next(start, headLength)) {
        std::string key = keyAt(read, start, headLength);
        if (!seen.insert(key).second)
            continue;
        const auto found = known.find(key);
        if (found == known.end()) {
            const uint64_t end = readWalk.end();
            added.insert(added.end(), read.begin() + std::ptrdiff_t(start), read.begin() + std::ptrdiff_t(end));
            ++addedCount;
        } else if (file.madeInRun.count(key) == 0) {
            putDwordAt(table.data() + found->second + kOffsetInRecord, dwordAt(read.data() + start + kOffsetInRecord));
            const uint64_t choiceAt = headLength + kChoiceBehindHead;
            putDwordAt(table.data() + found->second + choiceAt, dwordAt(read.data() + start + choiceAt));
        }
    }
    if (addedCount == 0)
        return;
    table.resize(walk.end());
    putDwordAt(table.data(), walk.taken() + addedCount);
    table.insert(table.end(), added.begin(), added.end());
}

void readFont(const uint8_t* at, FontDescription& font)
{
    font.lfHeight = int32_t(dwordAt(at));
    font.lfWidth = int32_t(dwordAt(at + 4));
    font.lfEscapement = int32_t(dwordAt(at + 8));
    font.lfOrientation = int32_t(dwordAt(at + 12));
    font.lfWeight = int32_t(dwordAt(at + 16));
    font.lfItalic = at[20];
    font.lfUnderline = at[21];
    font.lfStrikeOut = at[22];
    font.lfCharSet = at[23];
    font.lfOutPrecision = at[24];
    font.lfClipPrecision = at[25];
    font.lfQuality = at[26];
    font.lfPitchAndFamily = at[27];
    std::memcpy(font.lfFaceName, at + 28, kFaceNameSize);
    // A face name that fills the field is cut by one byte rather than left
    // without its terminator.
    font.lfFaceName[kFaceNameSize - 1] = 0;
}

void writeFont(uint8_t* at, const FontDescription& font)
{
    putDwordAt(at, uint32_t(font.lfHeight));
    putDwordAt(at + 4, uint32_t(font.lfWidth));
    putDwordAt(at + 8, uint32_t(font.lfEscapement));
    putDwordAt(at + 12, uint32_t(font.lfOrientation));
    putDwordAt(at + 16, uint32_t(font.lfWeight));
    at[20] = font.lfItalic;
    at[21] = font.lfUnderline;
    at[22] = font.lfStrikeOut;
    at[23] = font.lfCharSet;
    at[24] = font.lfOutPrecision;
    at[25] = font.lfClipPrecision;
    at[26] = font.lfQuality;
    at[27] = font.lfPitchAndFamily;
    std::memcpy(at + 28, font.lfFaceName, kFaceNameSize);
}

uint8_t levelInRange(uint8_t level, uint8_t top)
{
    return std::clamp<uint8_t>(level, 1, top);
}

// Each field is taken when it lies wholly inside the file; the font and
// the rectangle count as one field each, since half of either means nothing.
void readFixedPart(const ByteSpan& file, FixedSettings& fixed)
{
    if (file.holds(kFontAt, kFontSize))
        readFont(file.bytes + kFontAt, fixed.font);
    // Colours are 0x00BBGGRR; a top byte would make GDI read a palette index.
    if (file.holds(kTextColorAt, 4))
        fixed.textColor = file.dword(kTextColorAt) & 0x00FFFFFF;
    if (file.holds(kBackgroundColorAt, 4))
        fixed.backgroundColor = file.dword(kBackgroundColorAt) & 0x00FFFFFF;
    if (file.holds(kScrollModeAt, 1)) {
        const uint8_t mode = file.bytes[kScrollModeAt];
        fixed.scrollMode = mode == 0 ? ScrollMode::Smooth : mode == 1 ? ScrollMode::HalfScreen : ScrollMode::Wave;
    }
    if (file.holds(kSmoothLevelAt, 1))
        fixed.smoothLevel = file.bytes[kSmoothLevelAt];
    if (file.holds(kHalfScreenLevelAt, 1))
        fixed.halfScreenLevel = file.bytes[kHalfScreenLevelAt];
    if (file.holds(kWaveLevelAt, 1))
        fixed.waveLevel = file.bytes[kWaveLevelAt];
    fixed.smoothLevel = levelInRange(fixed.smoothLevel, 20);
    fixed.halfScreenLevel = levelInRange(fixed.halfScreenLevel, 61);
    fixed.waveLevel = levelInRange(fixed.waveLevel, 61);
    if (file.holds(kOptionFlagsAt, 4)) {
        const uint32_t flags = file.dword(kOptionFlagsAt);
        fixed.autoOpenLast = (flags & kAutoOpenLastBit) != 0;
        fixed.smoothNewLine = (flags & kSmoothNewLineBit) != 0;
        fixed.instantHalfShift = (flags & kInstantHalfShiftBit) != 0;
        fixed.startMaximized = (flags & kStartMaximizedBit) != 0;
    }
    if (file.holds(kEncodingFlagsAt, 1))
        fixed.findEncoding = (file.bytes[kEncodingFlagsAt] & kFindEncodingOffBit) == 0;
    if (file.holds(kRectAt, kRectSize)) {
        fixed.restoredRect.left = int32_t(file.dword(kRectAt));
        fixed.restoredRect.top = int32_t(file.dword(kRectAt + 4));
        fixed.restoredRect.right = int32_t(file.dword(kRectAt + 8));
        fixed.restoredRect.bottom = int32_t(file.dword(kRectAt + 12));
    }
}

// Takes the entries in order up to ten. An entry whose length runs past the
// end, or is below 4, ends the block. An entry that is whole but cannot be
// a slot's path (empty, longer than 255 bytes, or holding a zero byte that
// would cut it) is passed over and the next one read.
bool readRecentBlock(const ByteSpan& table, uint64_t at, RecentFiles& recent)
{
    if (!table.holds(at, 4) || table.dword(at) == 0)
        return false;
    const uint32_t entries = table.dword(at);
    RecentFiles found{};
    at += 4;
    for (uint32_t entry = 0; entry < entries && found.count < kRecentSlots; ++entry) {
        if (!table.holds(at, 4) || table.dword(at) < 4 || !table.holds(at + 4, table.dword(at) - 4))
            break;
        const uint32_t length = table.dword(at) - 4;
        const uint8_t* path = table.bytes + at + 4;
        if (length > 0 && length <= kRecentPathMax && !std::memchr(path, 0, length)) {
            std::memcpy(found.slots[found.count], path, length);
            ++found.count;
        }
        at += 4 + uint64_t(length);
    }
    if (found.count == 0)
        return false;
    recent = found;
    return true;
}

} // namespace

bool readSettingsImage(SettingsFile& file, const uint8_t* bytes, uint32_t size, FixedSettings& fixed,
                       RecentFiles& recent)
{
    if (size == 0)
        bytes = nullptr;
    file.image.assign(bytes, bytes + size);
    std::vector<uint8_t> table;
    if (size > kFixedPartSize)
        table.assign(bytes + kFixedPartSize, bytes + size);

    readFixedPart(ByteSpan{bytes, size}, fixed);

    RecordWalk walk(table);
    uint64_t start;
    uint32_t headLength;
    while (walk.next(start, headLength)) {
    }
    // An empty table means no recent list, whatever follows it.
    RecentFiles read{};
    const bool listFound = walk.taken() > 0 && walk.complete() && readRecentBlock(spanOf(table), walk.end(), read);

    if (RecordWalk(file.tableCopy).next(start, headLength))
        takeInReadTable(file, table);
    else
        file.tableCopy = std::move(table);
    if (listFound)
        takeInReadList(recent, read);
    return listFound;
}

namespace {

// The first record of the key, in file order.
bool findRecord(const std::vector<uint8_t>& table, const char* name, uint32_t nameLength, uint32_t fileSize,
                uint64_t& start, uint32_t& headLength)
{
    RecordWalk walk(table);
    while (walk.next(start, headLength)) {
        if (recordMatches(table, start, headLength, name, nameLength, fileSize))
            return true;
    }
    return false;
}

} // namespace

uint32_t savedOffset(const SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize)
{
    uint64_t start;
    uint32_t headLength;
    if (!findRecord(file.tableCopy, name, nameLength, fileSize, start, headLength))
        return 0;
    return dwordAt(file.tableCopy.data() + start + kOffsetInRecord);
}

uint32_t savedEncodingChoice(const SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize)
{
    uint64_t start;
    uint32_t headLength;
    if (!findRecord(file.tableCopy, name, nameLength, fileSize, start, headLength))
        return kEncodingFound;
    return dwordAt(file.tableCopy.data() + start + headLength + kChoiceBehindHead);
}

void recordReadingPosition(SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize,
                           uint32_t offset, uint32_t encodingChoice)
{
    std::vector<uint8_t>& table = file.tableCopy;
    RecordWalk walk(table);
    uint64_t start;
    uint32_t headLength;
    while (walk.next(start, headLength)) {
        if (!recordMatches(table, start, headLength, name, nameLength, fileSize))
            continue;
        // Updated in place: a record with extra dwords keeps its extra count
        // and its extras, so it keeps its length and the records behind it
        // stay where they are.
        putDwordAt(table.data() + start + kOffsetInRecord, offset);
        putDwordAt(table.data() + start + headLength + kChoiceBehindHead, encodingChoice);
        file.madeInRun.insert(keyOf(name, nameLength, fileSize));
        return;
    }

    // The new record goes behind the last whole one, over the recent-files
    // block (a save writes that anew) and over anything a damaged table had
    // behind it.
    table.resize(walk.end());
    putDwordAt(table.data(), walk.taken() + 1);
    appendDword(table, kRecordHeadMin + nameLength);
    appendDword(table, offset);
    appendDword(table, fileSize);
    table.insert(table.end(), name, name + nameLength);
    appendDword(table, 0);
    appendDword(table, encodingChoice);
    file.madeInRun.insert(keyOf(name, nameLength, fileSize));
}

std::vector<uint8_t> buildSettingsFile(const SettingsFile& file, const FixedSettings& fixed,
                                       const RecentFiles& recent)
{
    std::vector<uint8_t> out(kFixedPartSize, 0);
    // Reserved bytes another tool may have set come back as they were read;
    // before any read they are zero.
    const size_t carried = std::min<size_t>(file.image.size(), kFixedPartSize);
    for (size_t at = kReservedAt; at < kRectAt && at < carried; ++at)
        out[at] = file.image[at];
    for (size_t at = kReservedTailAt; at < carried; ++at)
        out[at] = file.image[at];
    // The option's bit is the only one of its byte this program knows.
    out[kEncodingFlagsAt] = uint8_t((out[kEncodingFlagsAt] & ~kFindEncodingOffBit) |
                                    (fixed.findEncoding ? 0 : kFindEncodingOffBit));

    std::memcpy(out.data() + kMagicAt, kMagic, sizeof kMagic);
    for (uint32_t k = 0; k < 5; ++k)
        putDwordAt(out.data() + kConstantsAt + 4 * k, kConstants[k]);
    std::memcpy(out.data() + kNameFieldAt, kNameField, sizeof kNameField);
    writeFont(out.data() + kFontAt, fixed.font);
    putDwordAt(out.data() + kTextColorAt, fixed.textColor);
    putDwordAt(out.data() + kBackgroundColorAt, fixed.backgroundColor);
    out[kScrollModeAt] = uint8_t(fixed.scrollMode);
    out[kSmoothLevelAt] = fixed.smoothLevel;
    out[kHalfScreenLevelAt] = fixed.halfScreenLevel;
    out[kWaveLevelAt] = fixed.waveLevel;
    const uint32_t flags = (fixed.autoOpenLast ? kAutoOpenLastBit : 0) | (fixed.smoothNewLine ? kSmoothNewLineBit : 0) |
                           (fixed.instantHalfShift ? kInstantHalfShiftBit : 0) |
                           (fixed.startMaximized ? kStartMaximizedBit : 0);
    putDwordAt(out.data() + kOptionFlagsAt, flags);
    putDwordAt(out.data() + kRectAt, uint32_t(fixed.restoredRect.left));
    putDwordAt(out.data() + kRectAt + 4, uint32_t(fixed.restoredRect.top));
    putDwordAt(out.data() + kRectAt + 8, uint32_t(fixed.restoredRect.right));
    putDwordAt(out.data() + kRectAt + 12, uint32_t(fixed.restoredRect.bottom));

    // Only the records that lie wholly inside go out, under their own count,
    // so a damaged table is written back well-formed.
    RecordWalk walk(file.tableCopy);
    uint64_t start;
    uint32_t headLength;
    while (walk.next(start, headLength)) {
    }
    appendDword(out, walk.taken());
    if (walk.taken() > 0)
        out.insert(out.end(), file.tableCopy.begin() + 4, file.tableCopy.begin() + std::ptrdiff_t(walk.end()));

    const uint32_t entries = std::min(recent.count, kRecentSlots);
    appendDword(out, entries);
    for (uint32_t slot = 0; slot < entries; ++slot) {
        const uint32_t length = recentPathLength(recent, slot);
        appendDword(out, 4 + length);
        out.insert(out.end(), recent.slots[slot], recent.slots[slot] + length);
    }
    return out;
}
