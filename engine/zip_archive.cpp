/*
 * Reads a ZIP archive's central directory into a list of entries and chooses those that are texts.
 * readZipDirectory finds the end record in the file's tail, loads the directory whole, has
 * parseDirectory turn each header into a ZipEntry, and then sorts the entries by offset to refuse
 * overlapping ones. Offsets and sizes taken from the archive are checked with fits before anything
 * is read or added up by them. Local headers and compressed data are not read here: their place is
 * only bounded, through each entry's `limit`. textEntries and entryToOpenAtOnce work on the
 * finished list alone.
 */
#include "engine/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/codepages.h"
#include "engine/document_text.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kEnd64Signature = 0x06064B50;
constexpr uint32_t kLocator64Signature = 0x07064B50;
// These sizes cover only the fixed part of a record; names, extra fields and comments of variable
// length come after it.
constexpr uint32_t kEndSize = 22;
constexpr uint32_t kLocator64Size = 20;
constexpr uint32_t kEnd64Size = 56;
constexpr uint32_t kCentralSize = 46;
constexpr uint32_t kLocalSize = 30;
// Set when the archiver declares the entry's name to be UTF-8.
constexpr uint16_t kFlagUtf8 = 1u << 11;
constexpr uint64_t kLargestDirectory = 256u << 20;

// Built byte by byte, so the fields may lie at odd addresses and the processor's byte order does
// not matter. The caller must have checked that the bytes are there.
uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    // Each byte is widened before its shift: as an int, a top byte of 0x80 or more would be
    // shifted into the sign.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t le64(const uint8_t* p)
{
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

// a + b <= limit without wrapping.
bool fits(uint64_t a, uint64_t b, uint64_t limit)
{
    // The subtraction is reached only when a <= limit, so it cannot go below zero. With a = 2^64 -
    // 1 and b = 2 a plain sum would wrap to 1 and pass.
    return a <= limit && b <= limit - a;
}

// Reads in pieces of at most kReadBlock. A size of 0 succeeds without touching the file; after a
// failure `to` may hold the pieces read before it.
bool readAll(ArchiveFile& file, uint64_t offset, uint64_t size, uint8_t* to)
{
    for (uint64_t done = 0; done < size;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(kReadBlock, size - done));
        if (!file.read(offset + done, n, to + done))
            return false;
        done += n;
    }
    return true;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF); `multiByte` tells whether any sequence is longer than one byte.
bool wellFormedUtf8(const uint8_t* s, size_t n, bool& multiByte)
{
    multiByte = false;
    for (size_t k = 0; k < n;) {
        const uint8_t lead = s[k];
        if (lead < 0x80) {
            ++k;
            continue;
        }
        // How many continuation bytes follow the lead, and the range allowed for the first of
        // them; the later ones may be anything in 80..BF.
        size_t extra;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // After E0 a byte below A0 would be an overlong form of a code point under U+0800;
            // after ED one above 9F would begin a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            // After F0 a byte below 90 would be overlong, under U+10000; F4 8F BF BF is U+10FFFF,
            // the last code point.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Leads 80..C1 are stray continuations or overlong two-byte forms, and F5..FF lie past
            // U+10FFFF.
            return false;
        }
        // The length is tested first, so that s[k + 1] is read only when it exists: a two-byte
        // lead in the last position has n - k = 1 and is refused.
        if (n - k <= extra || s[k + 1] < low || s[k + 1] > high)
            return false;
        for (size_t j = 2; j <= extra; ++j)
            if ((s[k + j] & 0xC0) != 0x80)
                return false;
        multiByte = true;
        k += extra + 1;
    }
    return true;
}

// Code page 866's upper half in Unicode.
const uint16_t kCp866Upper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The Unicode path extra field (0x7075) holds the name in UTF-8 with the
// CRC-32 of the header's own name; a stale one, written before the name
// was changed, no longer matches and is passed over.
bool unicodePathOf(const uint8_t* extra, size_t length, const uint8_t* name, size_t nameLength, std::string& out)
{
    // Each extra field is a 2-byte id, a 2-byte size and then that many bytes of data. The loop
    // condition also keeps length - k - 4 below from wrapping.
    for (size_t k = 0; k + 4 <= length;) {
        const uint16_t id = le16(extra + k);
        const size_t size = le16(extra + k + 2);
        if (size > length - k - 4)
            return false;
        const uint8_t* data = extra + k + 4;
        // The data is a version byte, which must be 1, four bytes of CRC and then the name, hence
        // at least 5 bytes.
        if (id == 0x7075 && size >= 5 && data[0] == 1) {
            const uint32_t crc = uint32_t(crc32(0, name, uInt(nameLength)));
            bool multi;
            if (le32(data + 1) == crc && wellFormedUtf8(data + 5, size - 5, multi)) {
                out.assign(reinterpret_cast<const char*>(data + 5), size - 5);
                return true;
            }
        }
        k += 4 + size;
    }
    return false;
}

// Fills in the 64-bit values that the entry's 32-bit fields only mark.
bool readZip64Extra(const uint8_t* extra, size_t length, ZipEntry& entry, bool needSize, bool needCompressed,
                    bool needOffset, bool needDisk, uint32_t& disk)
{
    for (size_t k = 0; k + 4 <= length;) {
        const uint16_t id = le16(extra + k);
        const size_t size = le16(extra + k + 2);
        // A field running past the end makes parseDirectory call the archive damaged even when no
        // 64-bit value is needed, unless field 0x0001 came before it.
        if (size > length - k - 4)
            return false;
        if (id == 0x0001) {
            const uint8_t* p = extra + k + 4;
            // The field holds only the values that are marked, in this fixed order, so the flags
            // add up to its least size. With size and offset marked it needs 16 bytes: the size at
            // 0 and the offset at 8.
            const size_t need = 8 * (needSize + needCompressed + needOffset) + 4 * needDisk;
            if (size < need)
                return false;
            if (needSize)
                entry.size = le64(p), p += 8;
            if (needCompressed)
                entry.compressedSize = le64(p), p += 8;
            if (needOffset)
                entry.localOffset = le64(p), p += 8;
            if (needDisk)
                disk = le32(p);
            return true;
        }
        k += 4 + size;
    }
    // Without the 64-bit field the entry is good only if none of its values was marked.
    return !(needSize || needCompressed || needOffset || needDisk);
}

// Where the central directory lies, from the end record or, when the archive has one, from the
// 64-bit end record.
struct EndRecord {
    uint64_t entries;
    uint64_t directorySize;
    uint64_t directoryOffset;
    uint64_t directoryEnd; // where the end records begin
};

ZipError readEndRecord(ArchiveFile& file, EndRecord& end)
{
    const uint64_t fileSize = file.size();
    if (fileSize < kEndSize)
        return ZipError::Damaged;
    // The comment's length is a 16-bit number, so the record begins within the last 22 + 65535
    // bytes.
    const uint32_t tailLength = uint32_t(std::min<uint64_t>(fileSize, kEndSize + 0xFFFF));
    const uint64_t tailAt = fileSize - tailLength;
    std::vector<uint8_t> tail;
    try {
        tail.resize(tailLength);
    } catch (const std::bad_alloc&) {
        return ZipError::NoMemory;
    }
    if (!file.read(tailAt, tailLength, tail.data()))
        return ZipError::Unreadable;
    // The last end record whose comment fits in the file.
    size_t at = tailLength - kEndSize + 1;
    // Goes backwards from one past the last place a record fits; `at` is lowered before it is
    // used, so a 22-byte file is tested once, at 0.
    for (;;) {
        if (at == 0)
            return ZipError::Damaged;
        --at;
        if (le32(&tail[at]) == kEndSignature && at + kEndSize + le16(&tail[at + 20]) <= tailLength)
            break;
    }
    const uint8_t* record = &tail[at];
    const uint64_t recordAt = tailAt + at;
    // The number of this disk, the disk where the directory starts, and the entries on this disk
    // against those in all.
    if (le16(record + 4) != 0 || le16(record + 6) != 0 || le16(record + 8) != le16(record + 10))
        return ZipError::MultiPart;
    end = {le16(record + 10), le32(record + 12), le32(record + 16), recordAt};

    // The 64-bit locator, if there is one, stands directly before the end record; a file without
    // room for it simply has none.
    if (recordAt >= kLocator64Size) {
        uint8_t locator[kLocator64Size];
        if (!file.read(recordAt - kLocator64Size, kLocator64Size, locator))
            return ZipError::Unreadable;
        if (le32(locator) == kLocator64Signature) {
            if (le32(locator + 4) != 0 || le32(locator + 16) > 1)
                return ZipError::MultiPart;
            const uint64_t at64 = le64(locator + 8);
            // The 64-bit record must end before its locator begins.
            if (!fits(at64, kEnd64Size, recordAt - kLocator64Size))
                return ZipError::Damaged;
            uint8_t record64[kEnd64Size];
            if (!file.read(at64, kEnd64Size, record64))
                return ZipError::Unreadable;
            if (le32(record64) != kEnd64Signature)
                return ZipError::Damaged;
            if (le32(record64 + 16) != 0 || le32(record64 + 20) != 0 || le64(record64 + 24) != le64(record64 + 32))
                return ZipError::MultiPart;
            // All the values are replaced, and directoryEnd moves down too: the directory must now
            // end before the 64-bit record.
            end = {le64(record64 + 32), le64(record64 + 40), le64(record64 + 48), at64};
        }
    }
    if (!fits(end.directoryOffset, end.directorySize, end.directoryEnd))
        return ZipError::Damaged;
    // Every entry takes at least its fixed header in the directory.
    if (end.entries > end.directorySize / kCentralSize)
        return ZipError::Damaged;
    return ZipError::None;
}

// Adds to `entries` and `spanEnds` in step, so one index serves both. On an error the entries
// parsed so far remain, and the caller clears them.
ZipError parseDirectory(const uint8_t* directory, uint64_t size, const EndRecord& end,
                        std::vector<ZipEntry>& entries, std::vector<uint64_t>& spanEnds)
{
    uint64_t at = 0;
    for (uint64_t k = 0; k < end.entries; ++k) {
        // Checked twice: first the fixed header, so that its three lengths can be read, then the
        // header together with the parts they measure.
        if (!fits(at, kCentralSize, size))
            return ZipError::Damaged;
        const uint8_t* header = directory + at;
        if (le32(header) != kCentralSignature)
            return ZipError::Damaged;
        const size_t nameLength = le16(header + 28);
        const size_t extraLength = le16(header + 30);
        const size_t commentLength = le16(header + 32);
        const uint64_t length = kCentralSize + nameLength + extraLength + commentLength;
        if (!fits(at, length, size))
            return ZipError::Damaged;
        ZipEntry entry = {};
        entry.flags = le16(header + 8);
        entry.method = le16(header + 10);
        entry.crc = le32(header + 16);
        entry.compressedSize = le32(header + 20);
        entry.size = le32(header + 24);
        entry.localOffset = le32(header + 42);
        uint32_t disk = le16(header + 34);
        const uint8_t* name = header + kCentralSize;
        const uint8_t* extra = name + nameLength;
        // A field with all its bits set marks a value kept in the 64-bit extra field.
        if (!readZip64Extra(extra, extraLength, entry, entry.size == 0xFFFFFFFF, entry.compressedSize == 0xFFFFFFFF,
                            entry.localOffset == 0xFFFFFFFF, disk == 0xFFFF, disk))
            return ZipError::Damaged;
        // Only now is the disk number final, since the extra field may have supplied it.
        if (disk != 0)
            return ZipError::MultiPart;
        if (!unicodePathOf(extra, extraLength, name, nameLength, entry.name))
            entry.name = zipNameToUtf8(name, nameLength, entry.flags & kFlagUtf8);
        entry.folder = !entry.name.empty() && entry.name.back() == '/';
        // The least that the entry's local header and data take in the file.
        const uint64_t head = kLocalSize + nameLength;
        // The first test proves that localOffset + head does not wrap, which the second relies on.
        // The local header's own extra field is not counted, as its length stands only there.
        if (!fits(entry.localOffset, head, end.directoryOffset) ||
            !fits(entry.localOffset + head, entry.compressedSize, end.directoryOffset))
            return ZipError::Damaged;
        spanEnds.push_back(entry.localOffset + head + entry.compressedSize);
        entries.push_back(std::move(entry));
        at += length;
    }
    return ZipError::None;
}

} // namespace

const char* zipErrorReason(ZipError error)
{
    switch (error) {
    case ZipError::None:
        return "no error";
    case ZipError::Encrypted:
        return "the book in the archive is encrypted";
    case ZipError::UnknownMethod:
        return "the book is compressed by an unknown method";
    case ZipError::MultiPart:
        return "the archive has several parts";
    case ZipError::Damaged:
        return "the archive is damaged";
    case ZipError::TooLarge:
        return "the book in the archive is 4 GiB or larger";
    case ZipError::NoMemory:
        return "not enough memory";
    case ZipError::Unreadable:
        return "the archive cannot be read";
    }
    return "unknown error";
}

// An archive begins with a local header or, when it has no entries, directly with the end record.
bool startsAsZip(const uint8_t* head, size_t length)
{
    return length >= 4 && head[0] == 'P' && head[1] == 'K' &&
           ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

// Whatever the error, `entries` is left empty. An archive without entries is no error and gives an
// empty list.
ZipError readZipDirectory(ArchiveFile& file, std::vector<ZipEntry>& entries)
{
    entries.clear();
    EndRecord end;
    const ZipError error = readEndRecord(file, end);
    if (error != ZipError::None)
        return error;
    std::vector<uint8_t> directory;
    std::vector<uint64_t> spanEnds;
    // Held whole while it is read: more than any archive of books needs,
    // and past what a 32-bit size could count.
    if (end.directorySize > kLargestDirectory)
        return ZipError::NoMemory;
    // Both sizes are bounded by now: 256 MiB of directory holds at most 5835553 headers of 46
    // bytes. A reserve may throw length_error as well as bad_alloc, so both are caught.
    try {
        directory.resize(size_t(end.directorySize));
        entries.reserve(size_t(end.entries));
        spanEnds.reserve(size_t(end.entries));
    } catch (const std::exception&) {
        return ZipError::NoMemory;
    }
    if (!readAll(file, end.directoryOffset, end.directorySize, directory.data()))
        return ZipError::Unreadable;
    ZipError parsed;
    try {
        parsed = parseDirectory(directory.data(), end.directorySize, end, entries, spanEnds);
    } catch (const std::bad_alloc&) {
        parsed = ZipError::NoMemory;
    }
    if (parsed != ZipError::None) {
        entries.clear();
        return parsed;
    }
    // Entries that share bytes are a trap (one small stream read as many
    // books), never an archiver's work.
    std::vector<size_t> order(entries.size());
    // Indices are sorted instead of the entries, which keeps the list in directory order and the
    // indices into spanEnds right.
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&entries](size_t a, size_t b) { return entries[a].localOffset < entries[b].localOffset; });
    for (size_t k = 0; k < order.size(); ++k) {
        ZipEntry& entry = entries[order[k]];
        // An entry may reach up to the next one's local header, the last one up to the directory.
        // A span ending at 500 is fine when the next begins at 500, but damaged when it begins at
        // 450; two entries at the same offset always fail.
        entry.limit = k + 1 < order.size() ? entries[order[k + 1]].localOffset : end.directoryOffset;
        if (spanEnds[order[k]] > entry.limit) {
            entries.clear();
            return ZipError::Damaged;
        }
    }
    return ZipError::None;
}

// Names that are valid UTF-8 with a multi-byte sequence are taken as UTF-8 even without the flag,
// and flagged names that are not valid are read as code page 866. There 0x8F, for example, is
// entry 0x0F of the table, U+041F.
std::string zipNameToUtf8(const uint8_t* name, size_t length, bool flaggedUtf8)
{
    bool multiByte = false;
    if (wellFormedUtf8(name, length, multiByte) && (flaggedUtf8 || multiByte))
        return std::string(reinterpret_cast<const char*>(name), length);
    std::string out;
    out.reserve(length * 2);
    for (size_t k = 0; k < length; ++k)
        appendUtf8(out, name[k] < 0x80 ? name[k] : kCp866Upper[name[k] - 0x80]);
    return out;
}

bool isTextEntryName(const std::string& name)
{
    if (name.empty() || name.back() == '/')
        return false;
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // No dot after the first character of the last path part means no extension, and such a name
    // counts as text: "a.b/readme" has its dot at 1 and its last part at 4.
    if (dot == std::string::npos || dot <= start)
        return true;
    // The dot and three letters: "book.txt" is 8 long with its dot at 4.
    if (name.size() - dot != 4)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == "txt";
}

// Returns indices into `entries`, in directory order, which hold only as long as that list is
// unchanged.
std::vector<size_t> textEntries(const std::vector<ZipEntry>& entries)
{
    std::vector<size_t> found;
    for (size_t k = 0; k < entries.size(); ++k)
        if (!entries[k].folder && isTextEntryName(entries[k].name))
            found.push_back(k);
    return found;
}

// A single text is chosen whatever else the archive holds, as with "book.txt" beside "cover.jpg".
// Otherwise a single file is chosen whatever its name, and SIZE_MAX means that there is no such
// choice.
size_t entryToOpenAtOnce(const std::vector<ZipEntry>& entries)
{
    const std::vector<size_t> texts = textEntries(entries);
    if (texts.size() == 1)
        return texts[0];
    // `only` ends up as the last file seen, so it means something only when `files` is 1.
    size_t only = SIZE_MAX, files = 0;
    for (size_t k = 0; k < entries.size(); ++k)
        if (!entries[k].folder)
            only = k, ++files;
    return files == 1 ? only : SIZE_MAX;
}
