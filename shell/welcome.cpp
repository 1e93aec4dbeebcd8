#include "shell/welcome.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "base/app.h"
#include "view/document.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

// Lines separated by CR LF, none after the last.
const char AboutText[] =
    "Zorvaline 1.0\r\n"
    "Программа для чтения электронных книг\r\n"
    "Разработчики Zorvaline: чтение без спешки, страница за страницей";

const uint32_t kAboutTextLength = sizeof AboutText - 1;

void showWelcomeText()
{
    // The welcome text is laid out as it stands: no reflow, no conversion.
    uint8_t* bytes = static_cast<uint8_t*>(std::calloc(kAboutTextLength, 1));
    if (!bytes)
        return;
    std::memcpy(bytes, AboutText, kAboutTextLength);
    gDocument = {bytes, kAboutTextLength, kAboutTextLength};

    readViewSize();
    const uint32_t width = layoutWidth();
    LineTable table = layoutLines(gDocument.bytes, gDocument.length, gCharWidths, width);
    if (!table.cells)
        return;
    gViewport.readingOffset = 0;
    showLayout(table, width);
    InvalidateRect(gApp.view, nullptr, FALSE);
}
