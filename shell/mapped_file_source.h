// A book file read as the import reads it: through views of one block at a
// time, never mapped whole beside its text. A page the system cannot read
// in fails the read instead of ending the program.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/document_text.h"
#include "engine/zip_archive.h"

// Also an archive, which may be 4 GiB or more.
class MappedFileSource : public BookSource, public ArchiveFile {
public:
    explicit MappedFileSource(HANDLE mapping, uint64_t size = 0);
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override;
    bool read(uint64_t offset, uint32_t size, uint8_t* to) override;
    uint64_t size() const override { return size_; }

private:
    HANDLE mapping_;
    uint64_t size_;
    uint32_t granularity_;
};
