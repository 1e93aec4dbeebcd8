// The wait cursor over an open or a re-encode that takes longer than a
// moment.
#pragma once

#include <windows.h>

#include <cstdint>

// A book from this size on takes some 20 ms or more to import and lay out
// here, and several times that on a slower machine: long enough to be seen
// waiting. A smaller book opens in a blink, and a cursor flashing to the
// hourglass and back would only flicker.
constexpr uint32_t kWaitCursorBytes = 4u << 20;

// Shows the wait cursor for its life when a book of `bytes` is read, then
// puts back the cursor there was before.
class WaitCursor {
public:
    explicit WaitCursor(uint64_t bytes);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
    HCURSOR previous_;
};
