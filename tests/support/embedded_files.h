// Files of the source tree built into a test program (see embed_files.cmake).
#pragma once

#include <cstddef>
#include <string>

struct EmbeddedFile {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

// The bytes of the file of that name; a name not built in fails the test
// that asks and gives nothing.
std::string embeddedFile(const char* name);
