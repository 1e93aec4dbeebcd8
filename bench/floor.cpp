// The floor of the reader's benchmarks: the least any reader of a book must
// do. It maps the file, faults its pages in and writes one copy of its
// bytes into fresh zero-filled memory, as the import writes its text, and
// prints the time that took. Nothing else.
//
//   zorva_floor FILE
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The file's bytes, mapped read-only.
struct MappedFile {
    const uint8_t* bytes;
    uint64_t size;
#ifdef _WIN32
    HANDLE file;
    HANDLE mapping;
#else
    int file;
#endif
};

#ifdef _WIN32
bool mapFile(const char* path, MappedFile& mapped)
{
    mapped = {};
    mapped.file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (mapped.file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(mapped.file, &size))
        return false;
    mapped.size = uint64_t(size.QuadPart);
    if (mapped.size == 0)
        return true;
    mapped.mapping = CreateFileMappingA(mapped.file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapped.mapping)
        return false;
    mapped.bytes = static_cast<const uint8_t*>(MapViewOfFile(mapped.mapping, FILE_MAP_READ, 0, 0, 0));
    return mapped.bytes != nullptr;
}

void unmapFile(MappedFile& mapped)
{
    if (mapped.bytes)
        UnmapViewOfFile(mapped.bytes);
    if (mapped.mapping)
        CloseHandle(mapped.mapping);
    if (mapped.file != INVALID_HANDLE_VALUE)
        CloseHandle(mapped.file);
}
#else
bool mapFile(const char* path, MappedFile& mapped)
{
    mapped = {};
    mapped.file = open(path, O_RDONLY);
    if (mapped.file < 0)
        return false;
    struct stat status;
    if (fstat(mapped.file, &status) != 0)
        return false;
    mapped.size = uint64_t(status.st_size);
    if (mapped.size == 0)
        return true;
    void* view = mmap(nullptr, size_t(mapped.size), PROT_READ, MAP_PRIVATE, mapped.file, 0);
    if (view == MAP_FAILED)
        return false;
    mapped.bytes = static_cast<const uint8_t*>(view);
    return true;
}

void unmapFile(MappedFile& mapped)
{
    if (mapped.bytes)
        munmap(const_cast<uint8_t*>(mapped.bytes), size_t(mapped.size));
    if (mapped.file >= 0)
        close(mapped.file);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorva_floor FILE\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    MappedFile mapped;
    if (!mapFile(argv[1], mapped) || mapped.size > SIZE_MAX) {
        std::fprintf(stderr, "zorva_floor: cannot map %s\n", argv[1]);
        return 2;
    }
    void* copy = std::calloc(size_t(mapped.size) + 1, 1);
    if (!copy) {
        std::fprintf(stderr, "zorva_floor: no memory for a copy of %s\n", argv[1]);
        return 2;
    }
    if (mapped.size)
        std::memcpy(copy, mapped.bytes, size_t(mapped.size));
    // The copy is never read: keep the compiler from dropping it.
    asm volatile("" : : "r"(copy) : "memory");
    unmapFile(mapped);
    const auto finished = std::chrono::steady_clock::now();
    std::free(copy);

    const double ms = std::chrono::duration<double, std::milli>(finished - started).count();
    std::printf("%.3f ms for %llu bytes\n", ms, static_cast<unsigned long long>(mapped.size));
    return 0;
}
