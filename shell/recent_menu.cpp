/*
 * Mirrors the list of recent paths at the end of the File menu. An update first changes the list,
 * then removes the old separator and entries and appends new ones from it. An entry's command id
 * is the first id plus its slot, which both the removal and the reopening of a book rely on.
 */
#include "shell/recent_menu.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/app.h"
#include "base/wide_text.h"
#include "persist/recent_files.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/wide_path.h"

namespace {

constexpr int kFixedFileItems = 3; // Open, a separator, Exit

// A menu takes "&" as the marker of an access letter: each is doubled so
// the path shows as stored.
std::wstring menuTextOf(uint32_t slot)
{
    const std::string stored(gRecentFiles.slots[slot], recentPathLength(gRecentFiles, slot));
    std::wstring text;
    for (wchar_t c : widePathOf(stored)) {
        if (c == L'&')
            text += L'&';
        text += c;
    }
    return text;
}

void rebuildMenuSection()
{
    HMENU fileMenu = GetSubMenu(gApp.menu, 0);
    const int items = GetMenuItemCount(fileMenu);
    // With two paths shown the menu has 6 items: the separator at position 3 goes first, then 6 -
    // 3 - 1 = 2 entries by their consecutive ids.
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
        std::wstring text = menuTextOf(slot);
        item.dwTypeData = &text[0];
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
    // The copy needs one byte more for its terminator; being local, it stays unchanged if the list
    // is reordered during the open.
    if (length >= kPathBytes)
        return;
    char path[kPathBytes];
    std::memcpy(path, gRecentFiles.slots[slot], length);
    path[length] = '\0';
    openBookAt(path);
}
