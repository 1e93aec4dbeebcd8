#include "view/bookmarks.h"

#include <windows.h>

#include <string>

#include "base/app.h"
#include "base/message_box.h"
#include "view/document.h"
#include "view/viewport.h"

Bookmarks gBookmarks;

namespace {

constexpr uint32_t kItemLetters = 60;

} // namespace

void onAddBookmark()
{
    // Below the last line the top stands at the text's end: the mark goes
    // to the last line, which is what the page shows last.
    uint32_t offset = topOffset();
    if (offset >= gDocument.length && gViewport.lineCount > 0)
        offset = lineStart(gLineTable, gViewport.lineCount - 1);
    if (addBookmark(gBookmarks, offset) == BookmarkAdded::Full)
        messageBox(gApp.mainWindow, L"В книге уже 100 закладок", kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

std::wstring bookmarkItem(uint32_t offset)
{
    const uint32_t length = gDocument.length;
    const uint32_t percent = length ? uint32_t(uint64_t(offset) * 100 / length) : 0;
    std::string line;
    if (offset < length) {
        const uint32_t index = lineHolding(offset);
        const uint32_t start = lineStart(gLineTable, index);
        const uint32_t end = index + 1 < gViewport.lineCount ? lineStart(gLineTable, index + 1) : length;
        for (uint32_t at = start; at < end && line.size() < kItemLetters; ++at) {
            const char c = char(gDocument.bytes[at]);
            line += uint8_t(c) < 0x20 ? ' ' : c;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
    }
    // The book's bytes are Windows-1251 whatever the system's code page.
    std::wstring text(line.size(), L'\0');
    if (!line.empty())
        MultiByteToWideChar(1251, 0, line.data(), int(line.size()), &text[0], int(text.size()));
    return std::to_wstring(percent) + L"%\t" + text;
}
