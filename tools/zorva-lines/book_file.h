// A book file read as the reader reads it: through views of one block at a
// time (mmap here, as the reader maps views of the file), never whole.
#pragma once

#include <cstdint>
#include <string>

#include "engine/document_text.h"
#include "engine/zip_archive.h"

// An archive is read through the same views, at 64-bit offsets.
class BookFile : public BookSource, public ArchiveFile {
public:
    BookFile() = default;
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;
    ~BookFile();

    // Opens `path`; on failure `error` says why. A book (not an archive)
    // of 4 GiB or more is refused by the caller: see size().
    bool open(const char* path, std::string& error);
    uint32_t bookSize() const { return uint32_t(size_); }
    uint64_t size() const override { return size_; }
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override;
    bool read(uint64_t offset, uint32_t size, uint8_t* to) override;

private:
    int file_ = -1;
    uint64_t size_ = 0;
    uint32_t granularity_ = 65536;
};
