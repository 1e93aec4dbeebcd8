/*
 * Opens a book or an archive and copies out byte ranges, each through a mapping that lasts for one
 * read. A successful open comes first: it sets the descriptor, size and page size that read works
 * with.
 */
#include "tools/zorva-lines/book_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
    size_ = uint64_t(status.st_size);
    granularity_ = uint32_t(sysconf(_SC_PAGESIZE));
    return true;
}

bool BookFile::read(uint32_t offset, uint32_t size, uint8_t* to)
{
    return read(uint64_t(offset), size, to);
}

bool BookFile::read(uint64_t offset, uint32_t size, uint8_t* to)
{
    if (size == 0)
        return true;
    // Subtracting, instead of adding size to offset, keeps the test from wrapping.
    if (offset > size_ || size > size_ - offset)
        return false;
    // mmap takes only page-aligned offsets: with 4096-byte pages, offset 5000 maps from 4096 with
    // a lead of 904.
    const uint64_t start = offset / granularity_ * granularity_;
    const uint32_t lead = uint32_t(offset - start);
    void* view = mmap(nullptr, size_t(lead) + size, PROT_READ, MAP_PRIVATE, file_, off_t(start));
    if (view == MAP_FAILED)
        return false;
    std::memcpy(to, static_cast<const uint8_t*>(view) + lead, size);
    munmap(view, size_t(lead) + size);
    return true;
}
