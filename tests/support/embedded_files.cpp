/*
 * A linear scan copies the named file out by its size, so zero bytes survive; a miss records a
 * non-fatal failure and returns an empty string.
 */
#include "tests/support/embedded_files.h"

#include <cstring>

#include <gtest/gtest.h>

std::string embeddedFile(const char* name)
{
    for (size_t k = 0; k < kEmbeddedFileCount; ++k)
        if (std::strcmp(kEmbeddedFiles[k].name, name) == 0)
            return std::string(reinterpret_cast<const char*>(kEmbeddedFiles[k].bytes), kEmbeddedFiles[k].size);
    ADD_FAILURE() << name << " is not among the embedded files";
    return {};
}
