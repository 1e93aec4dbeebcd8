#include "shell/pending_open.h"

#include <cstring>

#include "base/app.h"
#include "base/messages.h"
#include "base/modal_turn.h"
#include "shell/book.h"

namespace {

// Main thread only.
bool gPending = false;
char gPendingPath[kPathBytes];

} // namespace

void requestOpen(const char* path)
{
    const size_t length = std::strlen(path);
    // Too long for the program: kept as empty, which openBookAt refuses.
    if (length < sizeof gPendingPath)
        std::memcpy(gPendingPath, path, length + 1);
    else
        gPendingPath[0] = '\0';
    gPending = true;
    PostMessageW(gApp.mainWindow, UM_OPENPENDING, 0, 0);
}

void openPending()
{
    if (!gPending)
        return;
    const ModalTurn turn;
    if (!turn.granted())
        return;
    char path[kPathBytes];
    std::strcpy(path, gPendingPath);
    gPending = false;
    openBookAt(path);
    SetFocus(gApp.mainWindow);
}
