#include "persist/recent_files.h"

#include <cstring>

RecentFiles gRecentFiles;

uint32_t recentPathLength(const RecentFiles& list, uint32_t slot)
{
    const char* path = list.slots[slot];
    uint32_t length = 0;
    while (length < kRecentPathMax && path[length] != 0)
        ++length;
    return length;
}

namespace {

// Whether one of the first `slots` entries of `list` is the path of `from`'s slot.
bool holdsPath(const RecentFiles& list, uint32_t slots, const RecentFiles& from, uint32_t slot)
{
    const uint32_t length = recentPathLength(from, slot);
    for (uint32_t k = 0; k < slots; ++k) {
        if (recentPathLength(list, k) == length && std::memcmp(list.slots[k], from.slots[slot], length) == 0)
            return true;
    }
    return false;
}

void append(RecentFiles& list, const RecentFiles& from, uint32_t slot)
{
    const uint32_t length = recentPathLength(from, slot);
    std::memcpy(list.slots[list.count], from.slots[slot], length);
    list.slots[list.count][length] = 0;
    ++list.count;
}

} // namespace

void takeInReadList(RecentFiles& list, const RecentFiles& read)
{
    const uint32_t count = list.count < kRecentSlots ? list.count : kRecentSlots;
    const uint32_t kept = list.madeInRun < count ? list.madeInRun : count;
    RecentFiles merged{};
    for (uint32_t slot = 0; slot < kept; ++slot)
        append(merged, list, slot);
    // The file's own repeats are kept, so a list read back as it was
    // written is taken as it stands.
    for (uint32_t slot = 0; slot < read.count && slot < kRecentSlots && merged.count < kRecentSlots; ++slot) {
        if (!holdsPath(merged, kept, read, slot))
            append(merged, read, slot);
    }
    merged.madeInRun = kept;
    list = merged;
}

bool bringToFront(RecentFiles& list, const char* path)
{
    // Looks at no more than one byte past the longest path a slot can hold,
    // so an overlong path is refused without being read to its end.
    uint32_t length = 0;
    while (length <= kRecentPathMax && path[length] != 0)
        ++length;
    if (length > kRecentPathMax)
        return false;
    if (length == 0)
        return true;

    // The path may be one of the slots, which the move below overwrites.
    char copy[kRecentPathMax + 1];
    std::memcpy(copy, path, length);
    copy[length] = 0;

    const uint32_t count = list.count < kRecentSlots ? list.count : kRecentSlots;
    uint32_t found = count;
    for (uint32_t slot = 0; slot < count; ++slot) {
        if (recentPathLength(list, slot) == length && std::memcmp(list.slots[slot], copy, length) == 0) {
            found = slot;
            break;
        }
    }
    if (found == 0 && count > 0) {
        if (list.madeInRun == 0)
            list.madeInRun = 1;
        return true;
    }

    uint32_t moved = found;
    if (found == count) {
        moved = count == kRecentSlots ? kRecentSlots - 1 : count;
        list.count = moved + 1;
    }
    for (uint32_t slot = moved; slot > 0; --slot)
        std::memcpy(list.slots[slot], list.slots[slot - 1], kRecentSlotSize);
    std::memcpy(list.slots[0], copy, length + 1);
    if (found >= list.madeInRun)
        list.madeInRun = list.madeInRun < list.count ? list.madeInRun + 1 : list.count;
    return true;
}
