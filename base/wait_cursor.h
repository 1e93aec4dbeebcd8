// The wait cursor over an open, a re-encode or a search that takes longer
// than a moment.
#pragma once

#include <windows.h>

#include <cstdint>

// A book from this size on takes some 20 ms or more to import and lay out
// here, and several times that on a slower machine: long enough to be seen
// waiting. A smaller book opens in a blink, and a cursor flashing to the
// hourglass and back would only flicker.
constexpr uint32_t kWaitCursorBytes = 4u << 20;

// A search goes through this much text in some 20 to 35 ms on a processor
// without SSE2, where it compares a byte at a time; with SSE2, in a few.
constexpr uint32_t kSearchWaitCursorBytes = 32u << 20;

// A cursor of the system named by its IDC_ id, loaded through the wide call
// (the ids are numbers that windows.h spells as narrow strings).
HCURSOR systemCursor(LPCSTR id);

// Shows the wait cursor for its life when `bytes` from `least` on are read
// (or searched), then puts back the cursor there was before.
class WaitCursor {
public:
    explicit WaitCursor(uint64_t bytes, uint64_t least = kWaitCursorBytes);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
    HCURSOR previous_;
};
