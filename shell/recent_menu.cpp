#include "shell/recent_menu.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/app.h"
#include "base/wide_text.h"
#include "persist/recent_files.h"
#include "res/resource.h"
#include "shell/book.h"

namespace {

constexpr int kFixedFileItems = 3; // Open, a separator, Exit

// A menu takes "&" as the marker of an access letter: each is doubled so
// the path shows as stored. A path of ampersands alone doubles in length.
void menuTextOf(const char* path, char (&text)[2 * kRecentPathMax + 1])
{
    uint32_t at = 0;
    for (uint32_t k = 0; k < kRecentPathMax && path[k] != 0; ++k) {
        if (path[k] == '&')
            text[at++] = '&';
        text[at++] = path[k];
    }
    text[at] = 0;
}

void rebuildMenuSection()
{
    HMENU fileMenu = GetSubMenu(gApp.menu, 0);
    const int items = GetMenuItemCount(fileMenu);
    if (items > kFixedFileItems) {
        DeleteMenu(fileMenu, kFixedFileItems, MF_BYPOSITION);
        for (int k = 0; k < items - kFixedFileItems - 1; ++k)
            DeleteMenu(fileMenu, UINT(IDM_RECENT_FIRST + k), MF_BYCOMMAND);
    }
    if (gRecentFiles.count == 0)
        return;
    AppendMenuW(fileMenu, MF_SEPARATOR, 0, nullptr);
    for (uint32_t slot = 0; slot < gRecentFiles.count; ++slot) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_TYPE;
        item.fType = MFT_STRING;
        item.wID = IDM_RECENT_FIRST + slot;
        char text[2 * kRecentPathMax + 1];
        menuTextOf(gRecentFiles.slots[slot], text);
        // The stored path is in the code page the file calls gave it in.
        std::wstring wide = widenAnsi(text);
        item.dwTypeData = &wide[0];
        InsertMenuItemW(fileMenu, UINT(GetMenuItemCount(fileMenu)), TRUE, &item);
    }
    DrawMenuBar(gApp.mainWindow);
}

} // namespace

void updateRecentFiles(const char* path)
{
    if (path && path[0])
        bringToFront(gRecentFiles, path);
    rebuildMenuSection();
}

void openRecent(uint32_t slot)
{
    if (slot >= kRecentSlots || gRecentFiles.slots[slot][0] == '\0')
        return;
    const uint32_t length = recentPathLength(gRecentFiles, slot);
    if (length >= kPathBytes)
        return;
    char path[kPathBytes];
    std::memcpy(path, gRecentFiles.slots[slot], length);
    path[length] = '\0';
    openBookAt(path);
}
