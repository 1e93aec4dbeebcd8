// The full paths of the last ten books opened, most recent first, as the
// File menu shows them and the settings file keeps them. The menu itself is
// built by the shell from this record.
#pragma once

#include <cstdint>

constexpr uint32_t kRecentSlots = 10;
constexpr uint32_t kRecentSlotSize = 2048;
constexpr uint32_t kRecentPathMax = 2047; // bytes, without the terminator: a UTF-8 path and an entry name

struct RecentFiles {
    uint32_t count; // 0 to kRecentSlots
    char slots[kRecentSlots][kRecentSlotSize]; // zero-terminated; slot 0 the most recent
    uint32_t madeInRun; // slots 0 to madeInRun - 1 were brought to the front in this run; never saved
};

extern RecentFiles gRecentFiles;

// Brings a zero-terminated path to slot 0: already first, nothing moves;
// found in slot i, slots 0 to i - 1 move down one; new, slot 9 is dropped
// from a full list and every entry moves down. Paths are the same entry
// only when their bytes are (so case counts). An empty path changes
// nothing. A path of more than kRecentPathMax bytes is refused with false
// and the list left as it was.
bool bringToFront(RecentFiles& list, const char* path);

// Takes in the list a settings file gave: the entries brought to the front
// in this run stay first, as they are, and the file's other entries follow
// in its order, up to ten in all. What this run did not bring to the front
// is the file's to tell, so an entry only read earlier may go.
void takeInReadList(RecentFiles& list, const RecentFiles& read);

// The length of a slot's path, never more than kRecentPathMax.
uint32_t recentPathLength(const RecentFiles& list, uint32_t slot);
