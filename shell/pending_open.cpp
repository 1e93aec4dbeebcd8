/*
 * Holds one path and a flag between a posted message and its handling; a request made while
 * another waits overwrites the path, and the surplus message finds the flag cleared.
 */
#include "shell/pending_open.h"

#include <cwchar>
#include <string>

#include "base/app.h"
#include "base/messages.h"
#include "base/modal_turn.h"
#include "shell/book.h"
#include "shell/wide_path.h"

namespace {

// Main thread only.
bool gPending = false;
std::wstring gPendingPath;

} // namespace

void requestOpen(const wchar_t* path)
{
    // Too long for the program: kept as empty, which openBookAt refuses.
    const size_t length = std::wcslen(path);
    gPendingPath = length < kWidePathMax ? std::wstring(path, length) : std::wstring();
    gPending = true;
    PostMessageW(gApp.mainWindow, UM_OPENPENDING, 0, 0);
}

void requestOpen(const char* stored)
{
    requestOpen(widePathOf(stored).c_str());
}

void openPending()
{
    if (!gPending)
        return;
    const ModalTurn turn;
    if (!turn.granted())
        return;
    // Path and flag are taken before the open, so a request arriving during it stays pending.
    const std::wstring path = gPendingPath;
    gPending = false;
    openBookAt(path.c_str());
    SetFocus(gApp.mainWindow);
}
