// What the process holds of memory, GDI and USER objects, for tests that
// repeat a command and expect to end where they began.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zp {

struct MemoryCounters {
    // GetProcessMemoryInfo. Wine 8 reports PrivateUsage as 0 and leaves
    // large blocks out of PagefileUsage, so these two mean little there.
    uint64_t privateUsage;
    uint64_t pagefileUsage;
    // Committed private and mapped pages, from walking the address space
    // with VirtualQuery: what a lost buffer or a lost view of a book adds
    // to, on Windows and Wine alike.
    uint64_t committedPrivate;
    uint64_t committedMapped;
    // The largest free block of the address space.
    uint64_t largestFree;
};
MemoryCounters memoryCounters();

struct ObjectCounters {
    uint32_t gdiObjects;
    uint32_t userObjects;
    uint32_t kernelHandles; // files, mappings, events, threads...
    // Whether the counts come from GetGuiResources and GetProcessHandleCount
    // or, where those are stubs that answer 0 (Wine), from asking every
    // handle slot for its object.
    bool fromTheSystemsCounts;
};
ObjectCounters objectCounters();

std::string describe(const MemoryCounters& m);
std::string describe(const ObjectCounters& o);

constexpr double kMegabyte = 1024.0 * 1024.0;

} // namespace zp
