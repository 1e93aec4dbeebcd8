// Zip archives as the reader opens them: the central directory read and
// checked against the file, the entry names in UTF-8, and which entries are
// text books. The entries' bytes are read by engine/zip_entry.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The archive file, read in views as a book is. Called from several threads
// at once, each for bytes of its own.
class ArchiveFile {
public:
    virtual uint64_t size() const = 0;
    // Reads `size` bytes from `offset` into `to`; false when they cannot be read.
    virtual bool read(uint64_t offset, uint32_t size, uint8_t* to) = 0;

protected:
    ~ArchiveFile() = default;
};

// Why an archive or an entry cannot be opened. Nothing is shown of it then.
enum class ZipError {
    None,
    Encrypted,     // the entry is encrypted
    UnknownMethod, // neither stored nor deflated
    MultiPart,     // the end record names another disk
    Damaged,       // anything in the archive that does not hold together
    TooLarge,      // an entry of 4 GiB or more
    NoMemory,
    Unreadable, // the file itself could not be read
};

// The driver's English words for each, for its stderr.
const char* zipErrorReason(ZipError error);

// A file is read as an archive when it starts with a local-file header
// (PK 3 4) or is an empty archive (PK 5 6), whatever its name.
bool startsAsZip(const uint8_t* head, size_t length);

struct ZipEntry {
    std::string name; // UTF-8, the whole path in the archive
    uint64_t localOffset;
    uint64_t compressedSize;
    uint64_t size;
    uint64_t limit; // where the next entry or the directory begins
    uint32_t crc;
    uint16_t method;
    uint16_t flags;
    bool folder;
};

// The entries in the order of the directory. Damaged when the directory
// points outside the file, entries overlap, or its counts do not fit it.
ZipError readZipDirectory(ArchiveFile& file, std::vector<ZipEntry>& entries);

// An entry's name as UTF-8: UTF-8 when flagged (bit 11) or when it is
// well-formed UTF-8 with a multi-byte sequence, else code page 866.
std::string zipNameToUtf8(const uint8_t* name, size_t length, bool flaggedUtf8);

// A text book: a name ending in ".txt" in any case, or without extension.
bool isTextEntryName(const std::string& name);

// The indices of the text entries, in directory order.
std::vector<size_t> textEntries(const std::vector<ZipEntry>& entries);

// The entry that opens at once: the only text entry, or the archive's only
// file whatever its name. SIZE_MAX when there is none or a choice to make.
size_t entryToOpenAtOnce(const std::vector<ZipEntry>& entries);
