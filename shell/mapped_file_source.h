// A book file read as the import reads it: through views of one block at a
// time, never mapped whole beside its text. A page the system cannot read
// in fails the read instead of ending the program.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/document_text.h"

class MappedFileSource : public BookSource {
public:
    explicit MappedFileSource(HANDLE mapping);
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override;

private:
    HANDLE mapping_;
    uint32_t granularity_;
};
