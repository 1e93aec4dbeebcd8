// A small zip writer for the tests: archives as archivers write them, and
// as hostile ones do, made in memory next to the case that needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/zip_archive.h"

struct ZipMember {
    std::string name; // the header's bytes as they are
    std::string data;
    uint16_t method = 8; // 8 deflates; any other stores the bytes as they are
    uint16_t flags = 0;  // added to the bits the writer sets itself
    bool descriptor = false;
    bool zip64 = false;
    std::string centralExtra; // extra fields for the directory's header
    uint32_t crcFlip = 0;     // XORed into the CRC-32 given
    int64_t sizeDelta = 0;    // added to the size the headers give
    uint64_t sizeOverride = 0; // when not 0, the size the headers give
};

struct ZipImage {
    std::string bytes;
    std::vector<size_t> centralAt; // each entry's header in the directory
    size_t endAt;                  // the end record
};

struct ZipPlan {
    std::vector<ZipMember> files;
    bool zip64End = false;
    uint16_t disk = 0; // the number of this disk in the end record
};

ZipImage writeZip(const ZipPlan& plan);

// The common case: these files, deflated.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files);

void put16(std::string& bytes, size_t at, uint16_t value);
void put32(std::string& bytes, size_t at, uint32_t value);

// A 0x7075 extra field naming `raw` as `utf8`, stale when `stale`.
std::string unicodePathField(const std::string& raw, const std::string& utf8, bool stale = false);

// The archive in memory, read as the reader reads a file.
class MemoryArchive : public ArchiveFile {
public:
    explicit MemoryArchive(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, uint32_t size, uint8_t* to) override;

private:
    std::string bytes_;
};
