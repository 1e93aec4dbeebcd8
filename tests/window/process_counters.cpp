/*
 * Takes snapshots of what the current process holds, one of its memory and one of its GDI, USER
 * and kernel objects, and turns either into a line of text. The memory figures join the system's
 * own answer with a walk over the address space. The object figures are the system's counts or,
 * when those look like stubs, a recount of all three by trying handle values, so one snapshot
 * never mixes the two ways. Nothing is kept between calls; comparing snapshots is left to the
 * caller.
 */
#include "tests/window/process_counters.h"

#include <psapi.h>

#include <cstdio>

namespace zp {

MemoryCounters memoryCounters()
{
    MemoryCounters m = {};
    PROCESS_MEMORY_COUNTERS_EX info = {};
    info.cb = sizeof info;
    // The size passed tells the call that this is the longer EX structure, the one with
    // PrivateUsage. On failure both fields stay 0.
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&info), sizeof info)) {
        m.privateUsage = info.PrivateUsage;
        m.pagefileUsage = info.PagefileUsage;
    }
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    const uintptr_t end = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    uintptr_t at = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region = {};
    // Each step jumps a whole region, not a page. VirtualQuery returns the bytes it wrote, so a
    // failure, 0, ends the walk too.
    while (at < end && VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == sizeof region) {
        const uint64_t size = region.RegionSize;
        // Image pages and memory only reserved go into neither sum.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            m.committedPrivate += size;
        else if (region.State == MEM_COMMIT && region.Type == MEM_MAPPED)
            m.committedMapped += size;
        else if (region.State == MEM_FREE && size > m.largestFree)
            m.largestFree = size;
        const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + uintptr_t(region.RegionSize);
        if (next <= at)
            break; // the top of a 4 GB space wraps to 0
        at = next;
    }
    return m;
}

namespace {

// Wine's handles carry a generation in their high word but are also taken
// without it, so every slot of its tables can be asked what it holds.
uint32_t gdiObjectsBySlot()
{
    uint32_t count = 0;
    for (uintptr_t slot = 1; slot < 0x10000; ++slot)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)))
            ++count;
    return count;
}

BOOL CALLBACK countOwnWindow(HWND window, LPARAM lParam);

BOOL CALLBACK countOwnChild(HWND window, LPARAM lParam)
{
    ++*reinterpret_cast<uint32_t*>(lParam);
    return TRUE;
}

// Also called directly for message-only windows. A foreign window still returns TRUE, since FALSE
// would end the enumeration.
BOOL CALLBACK countOwnWindow(HWND window, LPARAM lParam)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return TRUE;
    // EnumChildWindows goes through every level below the window.
    ++*reinterpret_cast<uint32_t*>(lParam);
    EnumChildWindows(window, countOwnChild, lParam);
    return TRUE;
}

// Windows, message-only windows included, then menus, accelerator tables,
// icons and cursors found by slot (user handles are 0x20 + 2 * index).
uint32_t userObjectsBySlot()
{
    uint32_t count = 0;
    EnumWindows(countOwnWindow, LPARAM(&count));
    // EnumWindows leaves out message-only windows, so they are walked here, each search starting
    // after the window found last.
    for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
         window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr))
        countOwnWindow(window, LPARAM(&count));
    for (uintptr_t handle = 0x20; handle < 0xFFF0; handle += 2) {
        if (IsMenu(reinterpret_cast<HMENU>(handle))) {
            // With no buffer the call copies nothing and returns the table's number of entries.
            ++count;
        } else if (CopyAcceleratorTableA(reinterpret_cast<HACCEL>(handle), nullptr, 0) > 0) {
            ++count;
        } else {
            ICONINFO icon = {};
            // Undeleted, these bitmaps would add to the GDI objects that objectCounters counts
            // right after this.
            if (GetIconInfo(reinterpret_cast<HICON>(handle), &icon)) {
                ++count;
                // The answer comes with copies of the icon's bitmaps.
                if (icon.hbmMask)
                    DeleteObject(icon.hbmMask);
                if (icon.hbmColor)
                    DeleteObject(icon.hbmColor);
            }
        }
    }
    return count;
}

// Kernel handles are multiples of 4, handed out lowest first.
uint32_t kernelHandlesBySlot()
{
    uint32_t count = 0;
    DWORD flags = 0;
    // Tries 4, 8 and so on up to 0xFFFC; the call fails for a value that is no open handle.
    for (uintptr_t handle = 4; handle < 0x10000; handle += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags))
            ++count;
    return count;
}

} // namespace

ObjectCounters objectCounters()
{
    ObjectCounters o = {};
    o.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    o.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    o.kernelHandles = handles;
    // A zero in either count marks it as a stub: 0 GDI objects with 120 kernel handles still
    // recounts all three. The USER count has no say.
    o.fromTheSystemsCounts = o.gdiObjects != 0 && o.kernelHandles != 0;
    if (!o.fromTheSystemsCounts) {
        o.userObjects = userObjectsBySlot();
        o.gdiObjects = gdiObjectsBySlot();
        o.kernelHandles = kernelHandlesBySlot();
    }
    return o;
}

std::string describe(const MemoryCounters& m)
{
    char text[200];
    // snprintf cuts a text that is too long and still ends it with a null.
    std::snprintf(text, sizeof text,
                  "committed private %.1f MB, mapped %.1f MB; PrivateUsage %.1f MB, PagefileUsage %.1f MB; "
                  "largest free block %.0f MB",
                  m.committedPrivate / kMegabyte, m.committedMapped / kMegabyte, m.privateUsage / kMegabyte,
                  m.pagefileUsage / kMegabyte, m.largestFree / kMegabyte);
    return text;
}

std::string describe(const ObjectCounters& o)
{
    char text[160];
    std::snprintf(text, sizeof text, "%u GDI objects, %u USER objects, %u kernel handles (%s)",
                  unsigned(o.gdiObjects), unsigned(o.userObjects), unsigned(o.kernelHandles),
                  o.fromTheSystemsCounts ? "the system's counts" : "counted by handle slot");
    return text;
}

} // namespace zp
