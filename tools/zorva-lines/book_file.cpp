#include "tools/zorva-lines/book_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
BookFile::~BookFile()
{
    if (mapping_)
        CloseHandle(mapping_);
    if (file_ && file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

bool BookFile::open(const char* path, std::string& error)
{
    file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return error = std::string("cannot open ") + path, false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file_, &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return error = std::string("cannot read ") + path, false;
    if (high != 0)
        return error = std::string(path) + " is 4 GiB or larger", false;
    size_ = size;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    granularity_ = system.dwAllocationGranularity;
    if (size_ == 0)
        return true;
    mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping_)
        return error = std::string("cannot read ") + path, false;
    return true;
}

bool BookFile::read(uint32_t offset, uint32_t size, uint8_t* to)
{
    const uint32_t start = offset / granularity_ * granularity_;
    const uint32_t lead = offset - start;
    void* view = MapViewOfFile(mapping_, FILE_MAP_READ, 0, start, lead + size);
    if (!view)
        return false;
    std::memcpy(to, static_cast<const uint8_t*>(view) + lead, size);
    UnmapViewOfFile(view);
    return true;
}
#else
BookFile::~BookFile()
{
    if (file_ >= 0)
        close(file_);
}

bool BookFile::open(const char* path, std::string& error)
{
    file_ = ::open(path, O_RDONLY);
    if (file_ < 0)
        return error = std::string("cannot open ") + path + ": " + std::strerror(errno), false;
    struct stat status;
    if (fstat(file_, &status) != 0 || !S_ISREG(status.st_mode))
        return error = std::string("cannot read ") + path, false;
    if (uint64_t(status.st_size) > UINT32_MAX)
        return error = std::string(path) + " is 4 GiB or larger", false;
    size_ = uint32_t(status.st_size);
    granularity_ = uint32_t(sysconf(_SC_PAGESIZE));
    return true;
}

bool BookFile::read(uint32_t offset, uint32_t size, uint8_t* to)
{
    const uint32_t start = offset / granularity_ * granularity_;
    const uint32_t lead = offset - start;
    void* view = mmap(nullptr, size_t(lead) + size, PROT_READ, MAP_PRIVATE, file_, off_t(start));
    if (view == MAP_FAILED)
        return false;
    std::memcpy(to, static_cast<const uint8_t*>(view) + lead, size);
    munmap(view, size_t(lead) + size);
    return true;
}
#endif

DetectedEncoding BookFile::detect()
{
    SampleBlock blocks[kMaxSampleBlocks];
    const size_t count = detectionSample(size_, blocks);
    size_t total = 0;
    for (size_t k = 0; k < count; ++k)
        total += blocks[k].length;
    std::vector<uint8_t> sample(total);
    size_t at = 0;
    for (size_t k = 0; k < count; ++k) {
        blocks[k].bytes = sample.data() + at;
        if (!read(uint32_t(blocks[k].offset), blocks[k].length, sample.data() + at))
            return DetectedEncoding::Ansi;
        at += blocks[k].length;
    }
    return detectEncodingOfSample(blocks, count);
}
