#include "shell/book_swap.h"

#include <windows.h>

#include <cstring>

#include "autoscroll/control.h"
#include "base/app.h"
#include "base/wide_text.h"
#include "persist/settings_file.h"
#include "shell/book.h"
#include "shell/recent_menu.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "shell/window_title.h"
#include "view/bookmarks.h"
#include "shell/wide_path.h"
#include "view/chapter_scan.h"
#include "view/document.h"
#include "view/find.h"
#include "view/find_all.h"
#include "view/paint_guard.h"
#include "view/reading_time.h"
#include "view/resize.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

namespace {

// The page of an empty text, one empty line, for when not even the welcome
// text can be had. Of no capacity: nothing releases them.
uint8_t gEmptyText[1];
uint32_t gEmptyPageCells[3] = {8, 0, 0};

// The auto-scroll steps read the text off the main thread, and the paint
// hold keeps them out; a reader of the whole text in the background (the
// chapter scan, the find-all list's search) is stopped here and waited for, before anything of the
// text goes.
void stopBookReaders()
{
    stopChapterScan();
    stopFindAll();
}

// The text on screen goes before the new one is read into its room; its
// table goes with it, and the empty page's stands in until the swap ends.
void letTheTextGo()
{
    dropFoundText();
    releaseDocumentText(gDocument);
    takeLayout({gEmptyPageCells, 0}, gViewport.tableWidth);
}

Incoming welcome()
{
    Incoming incoming = {};
    incoming.placement = Placement::Start;
    if (!makeWelcomeText(incoming.book)) {
        readViewSize();
        incoming.book = {{gEmptyText, 0, 0}, {gEmptyPageCells, 0}, layoutWidth(), 0, TextEncoding::Ansi};
    }
    return incoming;
}

void showTitle()
{
    if (!gBook.bookLoaded) {
        setUntitledTitle();
        return;
    }
    // An archive's book is titled by its entry's name without folders.
    showWindowTitle(lastNamePart(widePathOf(gBook.currentFileName)));
}

// Between UTF-8 and a single-byte encoding the text changes its length:
// the place and the bookmarks keep their share of the text. Otherwise they
// stay exact.
void keepPlaceAcross(TextEncoding from, TextEncoding to, uint32_t oldLength, uint32_t newLength)
{
    if ((from == TextEncoding::Utf8) == (to == TextEncoding::Utf8) || oldLength == 0)
        return;
    gViewport.readingOffset = sameShare(gViewport.readingOffset, oldLength, newLength);
    moveToSameShare(gBookmarks, oldLength, newLength);
}

// A re-encode hands over the book's own path and name.
void copyName(char (&to)[kPathBytes], const char* from)
{
    if (!from)
        to[0] = '\0';
    else if (from != to)
        std::strcpy(to, from);
}

// Under the paint hold: the text, its layout and whose they are, all at once.
void take(Incoming& incoming, TextEncoding oldEncoding, uint32_t oldLength)
{
    const LoadedBook& book = incoming.book;
    const bool another = !incoming.path || std::strcmp(incoming.path, gBook.currentPath) != 0;
    dropFoundText();
    releaseDocumentText(gDocument);
    gDocument = book.text;
    takeLayout(book.table, book.width);

    copyName(gBook.currentPath, incoming.path);
    copyName(gBook.currentFileName, incoming.name);
    gBook.bookLoaded = incoming.path != nullptr;
    gBook.bookFileSize = gBook.bookLoaded ? book.fileSize : 0;
    gBook.currentEncoding = book.encoding;
    gBook.encodingChoice = gBook.bookLoaded ? incoming.encodingChoice : kEncodingFound;
    if (another)
        forgetLayoutFailure();
    showTitle();
    showEncodingMarks();

    switch (incoming.placement) {
    case Placement::Saved:
        loadSettings();
        updateRecentFiles(gBook.currentPath);
        break;
    case Placement::Kept:
        keepPlaceAcross(oldEncoding, book.encoding, oldLength, book.text.length);
        break;
    case Placement::Start:
        gViewport.readingOffset = 0;
        gBookmarks.clear();
        break;
    }
    // Another text has lines of its own length: its pace starts anew.
    gReadingPace.clear();
    placeReadingPosition();
    gViewport.firstLineY = topMargin();
    scanChaptersAfterPaint(gBook.bookLoaded);
}

} // namespace

void swapBook(const SwapRequest& request)
{
    pauseAutoScroll();
    stopBookReaders();
    {
        MainThreadPaintHold hold;
        const TextEncoding oldEncoding = gBook.currentEncoding;
        const uint32_t oldLength = gDocument.length;
        if (request.saveLeaving) {
            std::strcpy(gBook.previousFileName, gBook.currentFileName);
            saveSettings();
        }
        Incoming made = {};
        Incoming* incoming = request.ready;
        if (request.readInItsRoom) {
            letTheTextGo();
            if (request.readInItsRoom(made))
                incoming = &made;
        }
        if (!incoming) {
            made = welcome();
            incoming = &made;
        }
        take(*incoming, oldEncoding, oldLength);
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    resumeAutoScroll();
}
