/*
 * Copies a byte range out of a file mapping through a view that lasts for one read; the mapping
 * handle is neither opened nor closed here.
 */
#include "shell/mapped_file_source.h"

#include <cstring>

MappedFileSource::MappedFileSource(HANDLE mapping) : mapping_(mapping)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    granularity_ = system.dwAllocationGranularity;
}

bool MappedFileSource::read(uint32_t offset, uint32_t size, uint8_t* to)
{
    // A view starts on the allocation granularity.
    const uint32_t start = offset / granularity_ * granularity_;
    // With a granularity of 65536, offset 70000 gives start 65536 and lead 4464.
    const uint32_t lead = offset - start;
    void* view = MapViewOfFile(mapping_, FILE_MAP_READ, 0, start, lead + size);
    if (!view)
        return false;
    std::memcpy(to, static_cast<const uint8_t*>(view) + lead, size);
    UnmapViewOfFile(view);
    return true;
}
