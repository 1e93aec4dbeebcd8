// A book file read as the reader reads it: through views of one block at a
// time (mmap here, as the reader maps views of the file), never whole.
#pragma once

#include <cstdint>
#include <string>

#include "engine/document_text.h"

class BookFile : public BookSource {
public:
    BookFile() = default;
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;
    ~BookFile();

    // Opens `path`; on failure `error` says why.
    bool open(const char* path, std::string& error);
    uint32_t size() const { return size_; }
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override;

private:
    int file_ = -1;
    uint32_t size_ = 0;
    uint32_t granularity_ = 65536;
};
