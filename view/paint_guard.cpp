#include "view/paint_guard.h"

#include <windows.h>

#include "base/app.h"

std::atomic<uint8_t> gPaintGuard{kGuardIdle};

namespace {

std::atomic<bool> gPaintDeferred{false};
// Set on every release, so a waiting main thread wakes without polling.
HANDLE gGuardReleased = CreateEventW(nullptr, FALSE, FALSE, nullptr);

} // namespace

uint8_t tryTakePaintGuard(uint8_t holder)
{
    uint8_t expected = kGuardIdle;
    if (gPaintGuard.compare_exchange_strong(expected, holder))
        return kGuardIdle;
    return expected;
}

void releasePaintGuard()
{
    gPaintGuard = kGuardIdle;
    if (gGuardReleased)
        SetEvent(gGuardReleased);
    if (gPaintDeferred.exchange(false) && gApp.view)
        InvalidateRect(gApp.view, nullptr, FALSE);
}

void deferPaint()
{
    gPaintDeferred = true;
    // The step may have let go between the failed take and this line.
    if (gPaintGuard == kGuardIdle && gPaintDeferred.exchange(false) && gApp.view)
        InvalidateRect(gApp.view, nullptr, FALSE);
}

bool holdPaintGuard()
{
    for (;;) {
        const uint8_t found = tryTakePaintGuard(kGuardMain);
        if (found == kGuardIdle)
            return true;
        if (found == kGuardMain)
            return false;
        // A step draws. Serve what it sends this thread, nothing else.
        MsgWaitForMultipleObjects(1, &gGuardReleased, FALSE, INFINITE, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
