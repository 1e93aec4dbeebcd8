/*
 * Builds the built-in text as a LoadedBook, laid out to the current view width like a book, and
 * asks for it on screen by swapping in an empty book.
 */
#include "shell/welcome.h"

#include <cstdlib>
#include <cstring>

#include "base/test_hooks.h"
#include "shell/book_swap.h"
#include "view/document.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

// Lines separated by CR LF, none after the last.
const char AboutText[] =
    "Zorvaline 1.0\r\n"
    "Программа для чтения электронных книг\r\n"
    "Разработчики Zorvaline: чтение без спешки, страница за страницей";

const uint32_t kAboutTextLength = sizeof AboutText - 1;

bool makeWelcomeText(LoadedBook& book)
{
    // The welcome text is laid out as it stands: no reflow, no conversion.
    uint8_t* bytes = testHook(TestHook::WelcomeText) ? nullptr
                                                      : static_cast<uint8_t*>(std::calloc(kAboutTextLength, 1));
    if (!bytes)
        return false;
    // The terminating zero is not copied, so the buffer must be read by its length.
    std::memcpy(bytes, AboutText, kAboutTextLength);
    readViewSize();
    const uint32_t width = layoutWidth();
    const LineTable table = layoutLines(bytes, kAboutTextLength, gCharWidths, width);
    // Until the layout succeeds the buffer belongs to this function; afterwards book holds the
    // pointer, and book is untouched on failure.
    if (!table.cells) {
        std::free(bytes);
        return false;
    }
    book = {{bytes, kAboutTextLength, kAboutTextLength}, table, width, 0, TextEncoding::Ansi};
    return true;
}

void showWelcomeText()
{
    swapBook({});
}
