#include "tests/fuzz/settings_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "persist/settings_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A record as the file format lays it out, read by this check's own walk.
struct Record {
    // Taken by length, not up to a terminator, so it may hold zero bytes. Together with size it is
    // the key; the other fields are what is stored under that key.
    std::string name;
    uint32_t offset;
    uint32_t size;
    uint32_t reserved;
    std::vector<uint32_t> extras;

    bool operator==(const Record& other) const
    {
        // Compares whole records, not just keys, so a lost extra or a changed reserved dword
        // counts as a difference.
        return name == other.name && offset == other.offset && size == other.size && reserved == other.reserved &&
               extras == other.extras;
    }
};

// Lowest byte first: 01 02 00 00 is 513. The caller must have made sure that four bytes are there.
uint32_t dwordIn(const Bytes& bytes, uint64_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The records up to the count or to the first that is not whole: a head
// below 12, or the head, extra count, reserved dword or extras running past
// the end of the table.
std::vector<Record> recordsOf(const Bytes& table)
{
    std::vector<Record> records;
    // 64-bit sums keep head + 8 + 4 * extras from wrapping, whatever dwords the table holds.
    const uint64_t end = table.size();
    if (end < 4)
        return records;
    const uint32_t count = dwordIn(table, 0);
    uint64_t at = 4;
    while (records.size() < count) {
        if (end - at < 4)
            break;
        const uint64_t head = dwordIn(table, at);
        // The 8 bytes are the extra count and the reserved dword behind the head. at moves only by
        // lengths already checked against end, so end - at cannot wrap below zero.
        if (head < 12 || end - at < head + 8)
            break;
        const uint64_t extras = dwordIn(table, at + head);
        // Checked before any extra is read, so a huge count in a short table ends the walk instead
        // of growing the vector.
        if (end - at < head + 8 + 4 * extras)
            break;
        // For the name "ab" the head is 14: offset at 4, size at 8, name at 12, extra count at 14,
        // reserved at 18. With one extra at 22 the next record starts at 26.
        Record record{std::string(reinterpret_cast<const char*>(table.data() + at + 12), size_t(head - 12)),
                      dwordIn(table, at + 4), dwordIn(table, at + 8), dwordIn(table, at + head + 4), {}};
        for (uint64_t k = 0; k < extras; ++k)
            record.extras.push_back(dwordIn(table, at + head + 8 + 4 * k));
        records.push_back(std::move(record));
        at += head + 8 + 4 * extras;
    }
    return records;
}

RecentFiles listOf(std::initializer_list<std::string> paths)
{
    // The first path goes to slot 0. Nothing is checked here: callers must pass no more than
    // kRecentSlots paths, each fitting its slot with the terminator that the copy includes.
    RecentFiles list{};
    for (const std::string& path : paths)
        std::memcpy(list.slots[list.count++], path.c_str(), path.size() + 1);
    return list;
}

FixedSettings priorSettings(unsigned choice)
{
    // Values the old file does not replace stay in force, so the prior state decides part of the
    // result. The choice is 0 to 3, and 1 to 3 differ in several fields to vary that part.
    FixedSettings fixed;
    if (choice == 0)
        return fixed; // built-in values, as at a start without a file
    fixed.font = FontDescription{-13, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 49, "Courier New"};
    fixed.textColor = 0x00102030;
    fixed.backgroundColor = 0x00C0D0E0;
    fixed.scrollMode = choice == 1 ? ScrollMode::HalfScreen : ScrollMode::Wave;
    fixed.smoothLevel = choice == 3 ? 20 : 3;
    fixed.halfScreenLevel = choice == 3 ? 61 : 1;
    fixed.waveLevel = 30;
    fixed.autoOpenLast = choice != 2;
    fixed.smoothNewLine = choice == 2;
    fixed.instantHalfShift = true;
    fixed.startMaximized = choice == 3;
    // Choice 3 takes the ends of the 32-bit range, the other two a rectangle with negative left
    // and top.
    fixed.restoredRect = choice == 3 ? WindowRect{INT32_MIN, -1, INT32_MAX, 0} : WindowRect{-8, -8, 1288, 1008};
    return fixed;
}

RecentFiles priorRecent(unsigned choice)
{
    // Covers an empty list, a single entry, a full list, and a list whose first path has the
    // greatest length allowed.
    switch (choice) {
    case 0:
        return RecentFiles{};
    case 1:
        return listOf({"C:\\books\\old.txt"});
    case 2: {
        RecentFiles full{};
        for (uint32_t slot = 0; slot < kRecentSlots; ++slot)
            std::snprintf(full.slots[slot], kRecentSlotSize, "D:\\shelf\\book%u.txt", slot);
        full.count = kRecentSlots;
        return full;
    }
    default:
        return listOf({std::string(kRecentPathMax, 'p'), "E:\\a"});
    }
}

// What identifies a book in the table: two files of one name but different sizes are different
// books.
struct Key {
    std::string name;
    uint32_t size;
};

// Whose position the save records: none (only the welcome text was
// shown), a book the table holds, a near miss of one, or a new book.
bool chooseKey(unsigned choice, const std::vector<Record>& records, Key& key)
{
    switch (choice) {
    case 0:
    case 1:
        // key is left as it was, so the caller may use it only after a true result.
        return false;
    case 2:
        key = records.empty() ? Key{"first.txt", 1} : Key{records.front().name, records.front().size};
        return true;
    case 3:
        key = records.empty() ? Key{"last.txt", 2} : Key{records.back().name, records.back().size};
        return true;
    case 4:
        // Adding 1 to the largest size wraps to 0, which is still a different key. Another record
        // may happen to have the new key; applyRecord searches the whole list, so that case is
        // expected correctly too.
        key = records.empty() ? Key{"near.txt", 3} : Key{records.front().name, records.front().size + 1};
        return true;
    case 5:
        key = Key{"new.txt", 9};
        return true;
    case 6:
        key = Key{"", 0};
        return true;
    default:
        // The longest name used here with the largest size a dword can hold.
        key = Key{std::string(kRecentPathMax, 'n'), 0xFFFFFFFF};
        return true;
    }
}

// What recordReadingPosition must make of the table.
void applyRecord(std::vector<Record>& records, const Key& key, uint32_t offset, uint32_t encodingChoice)
{
    // Only the first record of the key changes, and its extras stay. Later records with the same
    // key are left alone, and an unknown key goes to the end without extras.
    for (Record& record : records) {
        if (record.name == key.name && record.size == key.size) {
            record.offset = offset;
            record.reserved = encodingChoice;
            return;
        }
    }
    records.push_back(Record{key.name, offset, key.size, encodingChoice, {}});
}

// The first record of a key wins and an unknown key gives 0, so a result of 0 does not tell
// whether the book is in the table.
uint32_t expectedOffset(const std::vector<Record>& records, const Record& of)
{
    for (const Record& record : records) {
        if (record.name == of.name && record.size == of.size)
            return record.offset;
    }
    return 0;
}

std::string describe(const FixedSettings& s)
{
    std::ostringstream out;
    const FontDescription& f = s.font;
    out << "font " << f.lfHeight << ' ' << f.lfWidth << ' ' << f.lfEscapement << ' ' << f.lfOrientation << ' '
        << f.lfWeight << ' ' << int(f.lfItalic) << ' ' << int(f.lfUnderline) << ' ' << int(f.lfStrikeOut) << ' '
        << int(f.lfCharSet) << ' ' << int(f.lfOutPrecision) << ' ' << int(f.lfClipPrecision) << ' '
        << int(f.lfQuality) << ' ' << int(f.lfPitchAndFamily) << " face" << std::hex;
    // All 32 bytes: what follows the terminator is written back too.
    for (uint32_t k = 0; k < kFaceNameSize; ++k)
        out << ' ' << int(uint8_t(f.lfFaceName[k]));
    out << "; colours " << s.textColor << ' ' << s.backgroundColor << std::dec << "; mode " << int(s.scrollMode)
        << " levels " << int(s.smoothLevel) << ' ' << int(s.halfScreenLevel) << ' ' << int(s.waveLevel)
        << "; options " << s.autoOpenLast << s.smoothNewLine << s.instantHalfShift << s.startMaximized << s.findEncoding << "; rect "
        << s.restoredRect.left << ' ' << s.restoredRect.top << ' ' << s.restoredRect.right << ' '
        << s.restoredRect.bottom << "; comfort " << s.fullScreen << s.nightPage << s.maximizedBeforeFullScreen
        << " night " << s.night.stored << std::hex << ' ' << s.night.text << ' ' << s.night.background << std::dec
        << " column " << int(s.fullScreenColumn);
    return out.str();
}

std::string describe(const RecentFiles& list)
{
    std::string out = std::to_string(list.count) + " entries";
    // Both bounds matter, since this may be given a list that has not passed recentFault: slots
    // beyond the array are not visited, and a slot without a terminator is read just to its end.
    for (uint32_t slot = 0; slot < list.count && slot < kRecentSlots; ++slot)
        out += " '" + std::string(list.slots[slot], strnlen(list.slots[slot], kRecentSlotSize)) + "'";
    return out;
}

// Only for messages: names appear by length and extras by count. Two tables that differ in those
// bytes can print alike, which is why tables are compared as records and not through this text.
std::string describe(const std::vector<Record>& records)
{
    std::ostringstream out;
    out << records.size() << " records";
    for (const Record& r : records) {
        out << " {" << r.name.size() << " bytes, size " << r.size << ", offset " << r.offset << ", reserved "
            << r.reserved << ", " << r.extras.size() << " extras}";
    }
    return out.str();
}

// What the menu and the next save rely on: at most ten entries, each a
// path of 1 to 255 bytes with its terminator inside the slot.
std::string recentFault(const RecentFiles& list)
{
    // Has to come first, as the loop below uses the count as its bound for the slots.
    if (list.count > kRecentSlots)
        return "the recent list holds " + std::to_string(list.count) + " entries";
    for (uint32_t slot = 0; slot < list.count; ++slot) {
        const size_t length = strnlen(list.slots[slot], kRecentSlotSize);
        // A slot without a terminator gives the full slot size as its length, which is above
        // kRecentPathMax and so is caught here as well.
        if (length == 0 || length > kRecentPathMax)
            return "recent slot " + std::to_string(slot) + " holds a path of " + std::to_string(length) + " bytes";
    }
    return "";
}

struct ReadResult {
    SettingsFile file;
    FixedSettings fixed;
    RecentFiles recent;
    bool recentReplaced;
};

// Reads from a heap block of exactly the file's size, so that
// AddressSanitizer reports any read past the file's end.
ReadResult readFrom(const uint8_t* bytes, size_t size, const FixedSettings& fixed, const RecentFiles& recent)
{
    // The settings and the list go in as the prior state and are updated in place by the read, so
    // the result holds the state after it.
    ReadResult result{SettingsFile{}, fixed, recent, false};
    // For an empty file one byte is allocated but never passed on; the reader gets a null pointer
    // and size 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(exact.get(), bytes, size);
    result.recentReplaced =
        readSettingsImage(result.file, size == 0 ? nullptr : exact.get(), uint32_t(size), result.fixed, result.recent);
    return result;
}

// The first record of each key, as a read into a table that already has
// records takes them, without those of `skip`.
std::vector<Record> firstOfEachKey(const std::vector<Record>& records, const Key& skip)
{
    std::vector<Record> firsts;
    for (const Record& record : records) {
        // The skipped key is left out entirely, as the caller already has a record of its own for
        // it.
        if (record.name == skip.name && record.size == skip.size)
            continue;
        if (std::none_of(firsts.begin(), firsts.end(),
                         [&](const Record& r) { return r.name == record.name && r.size == record.size; }))
            firsts.push_back(record);
    }
    return firsts;
}

// A save that did not reach the disk, then the read that follows it: the
// old file read again into the state the save had must change nothing.
std::string rereadFault(const ReadResult& saved, const std::vector<Record>& records, const Bytes& content,
                        const uint8_t* oldFile, size_t oldSize)
{
    // Works on a copy, so the state the later steps compare against is not touched.
    ReadResult again{saved.file, saved.fixed, saved.recent, false};
    readSettingsImage(again.file, oldSize == 0 ? nullptr : oldFile, uint32_t(oldSize), again.fixed, again.recent);
    const std::vector<Record> kept = recordsOf(again.file.tableCopy);
    if (!(kept == records))
        return "the old file read again after a failed save gives " + describe(kept) + ", not " + describe(records);
    if (describe(again.recent) != describe(saved.recent))
        return "the old file read again gives the recent list " + describe(again.recent) + ", not " +
               describe(saved.recent);
    // The settings are those of the failed save, not the ones just read, so a difference here
    // comes from the table, the list or whatever else the second read left in again.file.
    if (buildSettingsFile(again.file, saved.fixed, again.recent) != content)
        return "the old file read again after a failed save gives another save";
    return "";
}

// A place and a recent entry made before the file could be read (it was
// held at the start): the read keeps both first and adds the file's books.
std::string heldAtStartFault(const uint8_t* oldFile, size_t oldSize, const FixedSettings& fixed,
                             const RecentFiles& recentBefore, const ReadResult& plain, uint32_t offset)
{
    const Key mine{"held at the start.txt", 77};
    const char* minePath = "C:\\held at the start.txt";
    ReadResult held{SettingsFile{}, fixed, recentBefore, false};
    // Must precede the read: the case under test is a table and a list that already hold something
    // when the file arrives.
    recordReadingPosition(held.file, mine.name.data(), uint32_t(mine.name.size()), mine.size, offset, 0);
    bringToFront(held.recent, minePath);
    RecentFiles wantRecent = held.recent;
    // If the file brings a list, the expected one is the path of this session followed by the
    // file's entries in their order, without a second copy of that path. With a full list in the
    // file, its last entry drops out. Otherwise the list stays as it was before the read.
    if (plain.recentReplaced) {
        wantRecent = RecentFiles{};
        bringToFront(wantRecent, minePath);
        for (uint32_t slot = 0; slot < plain.recent.count && wantRecent.count < kRecentSlots; ++slot) {
            if (std::strcmp(plain.recent.slots[slot], minePath) != 0)
                std::strcpy(wantRecent.slots[wantRecent.count++], plain.recent.slots[slot]);
        }
    }

    std::unique_ptr<uint8_t[]> exact(new uint8_t[oldSize == 0 ? 1 : oldSize]);
    if (oldSize != 0)
        std::memcpy(exact.get(), oldFile, oldSize);
    readSettingsImage(held.file, oldSize == 0 ? nullptr : exact.get(), uint32_t(oldSize), held.fixed, held.recent);

    // The session's own record leads, with reserved 0 because 0 was passed as the encoding choice.
    // A record of the same key in the file is dropped, so the newer offset holds.
    std::vector<Record> want{Record{mine.name, offset, mine.size, 0, {}}};
    for (const Record& record : firstOfEachKey(recordsOf(plain.file.tableCopy), mine))
        want.push_back(record);
    const std::vector<Record> got = recordsOf(held.file.tableCopy);
    if (!(got == want))
        return "held at the start, the read gives " + describe(got) + ", not " + describe(want);
    for (const Record& record : want) {
        // The lookup is tested apart from the table's bytes, as it could go wrong over a correct
        // table.
        if (savedOffset(held.file, record.name.data(), uint32_t(record.name.size()), record.size) != record.offset)
            return "held at the start, a key's saved offset is not " + std::to_string(record.offset);
    }
    if (describe(held.recent) != describe(wantRecent))
        return "held at the start, the recent list " + describe(held.recent) + ", not " + describe(wantRecent);
    return "";
}

} // namespace

std::string settingsRoundTripFault(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFFF)
        return "";
    const unsigned choice = data[0];
    const FixedSettings fixedBefore = priorSettings(choice & 3);
    const RecentFiles recentBefore = priorRecent((choice >> 2) & 3);
    const uint32_t offset = (choice & 0x80) ? 0xFFFFFFFF : 12345;
    const uint8_t* oldFile = data + 1;
    const size_t oldSize = size - 1;

    ReadResult first = readFrom(oldFile, oldSize, fixedBefore, recentBefore);
    std::string fault = recentFault(first.recent);
    if (!fault.empty())
        return "first read: " + fault;
    fault = heldAtStartFault(oldFile, oldSize, fixedBefore, recentBefore, first, offset);
    if (!fault.empty())
        return fault;

    std::vector<Record> records = recordsOf(first.file.tableCopy);
    Key key;
    if (chooseKey((choice >> 4) & 7, records, key)) {
        // A re-encoded book with the far offset, one never re-encoded with the other.
        const uint32_t encodingChoice = (choice & 0x80) ? 4 : 0;
        recordReadingPosition(first.file, key.name.data(), uint32_t(key.name.size()), key.size, offset,
                              encodingChoice);
        applyRecord(records, key, offset, encodingChoice);
        // The record found first takes bookmarks: it grows or shrinks, or
        // gives its extras up, and the table keeps its order.
        const std::vector<uint32_t> bookmarks = (choice & 0x80) ? std::vector<uint32_t>{} : std::vector<uint32_t>{7, 8, 9};
        if (!recordBookmarks(first.file, key.name.data(), uint32_t(key.name.size()), key.size, bookmarks))
            return "no record to take the bookmarks of the key just recorded";
        for (Record& record : records) {
            if (record.name == key.name && record.size == key.size) {
                record.extras = bookmarks;
                break;
            }
        }
    }
    const std::vector<Record> recorded = recordsOf(first.file.tableCopy);
    if (!(recorded == records))
        return "recording a position gives " + describe(recorded) + ", not " + describe(records);

    const Bytes content = buildSettingsFile(first.file, first.fixed, first.recent);
    fault = rereadFault(first, records, content, oldFile, oldSize);
    if (!fault.empty())
        return fault;
    // Bytes another tool set in the reserved fields come back as they were.
    // Bit 4 of byte 141 and bytes 142 to 149 are the night pair once the
    // save stores it (its colours' top bytes dropped); a file that ends
    // inside the pair had none, and bit 4 then says what the save holds.
    // Byte 150 is the column in its range.
    const bool pairHeld = oldSize >= 150;
    const bool pairSaved = (content[141] & 0x10) != 0;
    if (pairHeld && oldSize > 141 && ((content[141] ^ oldFile[141]) & 0x10) != 0)
        return "the save changed bit 4 of byte 141";
    for (size_t at = 121; at < 189 && at < oldSize; ++at) {
        const bool pair = pairSaved && at >= 142 && at < 150;
        const bool mask141 = at == 141 && ((content[at] ^ oldFile[at]) & ~0x10) == 0;
        if ((at < 125 || at >= 141) && at != 150 && !pair && !mask141 && content[at] != oldFile[at])
            return "the save changed reserved byte " + std::to_string(at);
        if (pair && pairHeld && (at == 145 || at == 149 ? content[at] != 0 : content[at] != oldFile[at]))
            return "the save changed the night pair's byte " + std::to_string(at);
    }
    if (oldSize > 150) {
        const uint8_t was = oldFile[150];
        const uint8_t now = content[150];
        uint8_t expected = was == 0 || was == 255 ? was : std::clamp<uint8_t>(was, 30, 200);
        if (expected == 70)
            expected = 0;
        if (now != expected)
            return "the column byte " + std::to_string(was) + " was written as " + std::to_string(now);
    }

    Bytes saved = content;
    if (oldSize > content.size())
        saved.insert(saved.end(), oldFile + content.size(), oldFile + oldSize);
    // The saved list is found again only behind at least one record.
    const bool replacedExpected = !records.empty() && first.recent.count > 0;

    const Bytes* const readings[] = {&saved, &content};
    for (const Bytes* again : readings) {
        const std::string which = again == &saved ? "the saved file: " : "the content alone: ";
        ReadResult second = readFrom(again->data(), again->size(), fixedBefore, recentBefore);
        if (describe(second.fixed) != describe(first.fixed))
            return which + "settings " + describe(second.fixed) + ", not " + describe(first.fixed);
        if (describe(second.recent) != describe(first.recent))
            return which + "recent list " + describe(second.recent) + ", not " + describe(first.recent);
        if (second.recentReplaced != replacedExpected)
            return which + "the recent list was " + (second.recentReplaced ? "" : "not ") + "replaced";
        const std::vector<Record> secondRecords = recordsOf(second.file.tableCopy);
        if (!(secondRecords == records))
            return which + describe(secondRecords) + ", not " + describe(records);
        // Every record's key, and the same name with another size, which
        // is another book unless the table holds that key too.
        for (const Record& exact : records) {
            Record nearMiss = exact;
            ++nearMiss.size;
            const Record* const keys[] = {&exact, &nearMiss};
            for (const Record* key : keys) {
                const uint32_t want = expectedOffset(records, *key);
                const uint32_t name = uint32_t(key->name.size());
                if (savedOffset(first.file, key->name.data(), name, key->size) != want)
                    return "before the save, a key's saved offset is not " + std::to_string(want);
                if (savedOffset(second.file, key->name.data(), name, key->size) != want)
                    return which + "a key's saved offset is not " + std::to_string(want);
            }
        }
        if (buildSettingsFile(second.file, second.fixed, second.recent) != content)
            return which + "saving it again gives other bytes";
    }
    return "";
}
