#include "persist/settings_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "persist/settings_fields.h"

SettingsFile gSettingsFile;

namespace {

const uint8_t kMagic[13] = {'Z', 'o', 'r', 'v', 'a', 'l', 'i', 'n', 'e', ' ', 'c', 'f', 'g'};
// The dwords 100, 1, 1, 180 and 12 (the name field's length).
const uint8_t kConstants[20] = {100, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 180, 0, 0, 0, 12, 0, 0, 0};
// "Стандартный" in Windows-1251 with its zero, spelt out so that no source
// or execution character set can change it.
const uint8_t kNameField[12] = {0xD1, 0xF2, 0xE0, 0xED, 0xE4, 0xE0, 0xF0, 0xF2, 0xED, 0xFB, 0xE9, 0x00};

// The fixed part, one row a field: the read and the save both go through
// it. Offsets 121 to 124 and 141 to 188 are reserved: no row owns them but
// for bits 0 to 4 of byte 141, the night pair (142 to 149) once stored and
// byte 150, so the rest come back from the file last read.
const auto kFixedPart = [](auto& settings, auto&& row) {
    row(field::Constant{0, kMagic, sizeof kMagic});
    row(field::Constant{13, kConstants, sizeof kConstants});
    row(field::Constant{33, kNameField, sizeof kNameField});
    row(field::Font{45}, settings.font);
    row(field::Colour{105}, settings.textColor);
    row(field::Colour{109}, settings.backgroundColor);
    row(field::Enumeration<ScrollMode>{113, ScrollMode::Wave}, settings.scrollMode);
    row(field::Level{114, 20}, settings.smoothLevel);
    row(field::Level{115, 61}, settings.halfScreenLevel);
    row(field::Level{116, 61}, settings.waveLevel);
    row(field::OptionBit{117, 1}, settings.autoOpenLast);
    row(field::OptionBit{117, 2}, settings.smoothNewLine);
    row(field::OptionBit{117, 4}, settings.instantHalfShift);
    row(field::OptionBit{117, 8}, settings.startMaximized);
    row(field::Rect{125}, settings.restoredRect);
    // Clear in every file written before the option.
    row(field::ReservedBit{141, 1, field::SetWhen::Off}, settings.findEncoding);
    row(field::ReservedBit{141, 2, field::SetWhen::On}, settings.fullScreen);
    row(field::ReservedBit{141, 4, field::SetWhen::On}, settings.nightPage);
    row(field::ReservedBit{141, 8, field::SetWhen::On}, settings.maximizedBeforeFullScreen);
    row(field::ColourPair{142, 141, 16, kNightText, kNightBackground}, settings.night);
    row(field::ReservedValue{150, kColumnBuiltIn, kColumnMost, kColumnLeast, kWholeWidth}, settings.fullScreenColumn);
};

constexpr uint32_t kRecordHeadMin = 12; // head length, offset, size
constexpr uint32_t kRecordTail = 8;     // extra count, reserved
constexpr uint32_t kOffsetInRecord = 4;
// Behind the head: the extra count, then the reserved dword.
constexpr uint32_t kChoiceBehindHead = 4;

using field::dwordAt;
using field::putDwordAt;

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

uint32_t extraCountAt(const std::vector<uint8_t>& table, uint64_t start, uint32_t headLength)
{
    return dwordAt(table.data() + start + headLength);
}

// The record's extras replaced by `count` dwords from `extras`: the bytes
// behind it move, whatever they are (records, the recent block, leftovers).
void replaceExtras(std::vector<uint8_t>& table, uint64_t start, uint32_t headLength, const uint8_t* extras,
                   uint32_t count)
{
    const uint64_t extrasAt = start + headLength + kRecordTail;
    const uint32_t was = extraCountAt(table, start, headLength);
    const auto first = table.begin() + std::ptrdiff_t(extrasAt);
    if (count < was)
        table.erase(first, first + std::ptrdiff_t(4 * uint64_t(was - count)));
    else if (count > was)
        table.insert(first, size_t(4 * uint64_t(count - was)), 0);
    if (count != 0)
        std::memmove(table.data() + extrasAt, extras, size_t(4 * uint64_t(count)));
    putDwordAt(table.data() + start + headLength, count);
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
    // Records whose extras the file's replace, by their start in `table`
    // and in `read`; done last to first, so no start moves before its turn.
    std::vector<std::pair<uint64_t, uint64_t>> newExtras;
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
            newExtras.emplace_back(found->second, start);
        }
    }
    std::sort(newExtras.begin(), newExtras.end());
    for (auto it = newExtras.rbegin(); it != newExtras.rend(); ++it) {
        const uint64_t at = it->first;
        const uint32_t head = dwordAt(table.data() + at);
        replaceExtras(table, at, head, read.data() + it->second + head + kRecordTail, extraCountAt(read, it->second, head));
    }
    if (addedCount == 0)
        return;
    RecordWalk resized(table);
    while (resized.next(start, headLength)) {
    }
    table.resize(resized.end());
    putDwordAt(table.data(), resized.taken() + addedCount);
    table.insert(table.end(), added.begin(), added.end());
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

    field::readFields(kFixedPart, bytes, size, fixed);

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

std::vector<uint32_t> savedBookmarks(const SettingsFile& file, const char* name, uint32_t nameLength,
                                     uint32_t fileSize)
{
    uint64_t start;
    uint32_t headLength;
    std::vector<uint32_t> bookmarks;
    if (!findRecord(file.tableCopy, name, nameLength, fileSize, start, headLength))
        return bookmarks;
    const uint32_t count = extraCountAt(file.tableCopy, start, headLength);
    const uint8_t* extras = file.tableCopy.data() + start + headLength + kRecordTail;
    bookmarks.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
        bookmarks.push_back(dwordAt(extras + 4 * uint64_t(k)));
    return bookmarks;
}

bool recordBookmarks(SettingsFile& file, const char* name, uint32_t nameLength, uint32_t fileSize,
                     const std::vector<uint32_t>& bookmarks)
{
    uint64_t start;
    uint32_t headLength;
    if (!findRecord(file.tableCopy, name, nameLength, fileSize, start, headLength))
        return false;
    std::vector<uint8_t> extras(4 * bookmarks.size());
    for (size_t k = 0; k < bookmarks.size(); ++k)
        putDwordAt(extras.data() + 4 * k, bookmarks[k]);
    replaceExtras(file.tableCopy, start, headLength, extras.data(), uint32_t(bookmarks.size()));
    return true;
}

std::vector<uint8_t> buildSettingsFile(const SettingsFile& file, const FixedSettings& fixed,
                                       const RecentFiles& recent)
{
    // Reserved bytes another tool may have set come back as they were read;
    // before any read they are zero.
    std::vector<uint8_t> out = field::writeFields(kFixedPart, kFixedPartSize, file.image, fixed);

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
