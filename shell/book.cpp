#include "shell/book.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "autoscroll/control.h"
#include "base/app.h"
#include "base/message_box.h"
#include "base/test_hooks.h"
#include "base/wait_cursor.h"
#include "engine/encoding_detect.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/mapped_file_source.h"
#include "shell/recent_menu.h"
#include "shell/settings.h"
#include "shell/welcome.h"
#include "view/document.h"
#include "view/find.h"
#include "view/paint_guard.h"
#include "view/resize.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

BookState gBook;

namespace {

// A text and its layout made ready before anything on screen is let go,
// so a book that cannot be read leaves the one on screen untouched.
struct LoadedBook {
    DocumentText text;
    LineTable table;
    uint32_t width; // the layout width of `table`
    uint32_t fileSize;
    TextEncoding encoding;
};

// What an open or a re-encode asks of the import: the reader's encoding,
// or, without one, the encoding found from the bytes when `find` is set,
// else ANSI.
struct EncodingRequest {
    bool chosen;
    TextEncoding encoding;
    bool find;
};

// How the bytes are read. Under UTF-8 a file that the detection finds to be
// UTF-16 without a mark is read as UTF-16; so the detection runs for that
// too.
ImportEncoding importEncodingFor(const EncodingRequest& request, BookSource& source, uint32_t size)
{
    if (!request.chosen && !request.find)
        return {TextEncoding::Ansi, UnicodeForm::ByMark};
    if (request.chosen && request.encoding != TextEncoding::Utf8)
        return {request.encoding, UnicodeForm::ByMark};
    const ImportEncoding found = importEncodingOf(detectEncoding(source, size));
    if (!request.chosen)
        return found;
    return {TextEncoding::Utf8, found.encoding == TextEncoding::Utf8 ? found.form : UnicodeForm::ByMark};
}

// False for a file that cannot be read, or, with result.noMemory, when its
// text cannot be had.
bool importFile(HANDLE file, const EncodingRequest& request, ImportResult& result, TextEncoding& encoding)
{
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    if (high != 0)
        return false; // 4 GiB or more
    if (size == 0) {
        encoding = request.chosen ? request.encoding : TextEncoding::Ansi;
        result = importText(nullptr, 0);
        return result.ok;
    }
    // Read-only and without a name: a named mapping could be another
    // program's object with another file in it.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return false;
    MappedFileSource source(mapping);
    const ImportEncoding how = importEncodingFor(request, source, size);
    encoding = how.encoding;
    result = importBook(source, size, how.encoding, how.form);
    CloseHandle(mapping);
    return result.ok;
}

HANDLE openBookFile(const char* path)
{
    // Read only, and sharing writing, so a book on a CD, a read-only file
    // or one an editor has open still opens; the book is never written.
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// `noMemory` tells a book that would open with more memory from one that
// cannot be read.
bool loadBook(HANDLE file, const EncodingRequest& request, LoadedBook& book, bool& noMemory)
{
    noMemory = true;
    if (testHook(TestHook::BookText))
        return false;
    ImportResult imported = {};
    if (!importFile(file, request, imported, book.encoding)) {
        noMemory = imported.noMemory;
        return false;
    }
    readViewSize();
    book.width = layoutWidth();
    book.table = testHook(TestHook::BookLayout)
                     ? LineTable{nullptr, 0}
                     : layoutLines(imported.text.bytes, imported.text.length, gCharWidths, book.width);
    if (!book.table.cells) {
        releaseDocumentText(imported.text);
        return false;
    }
    noMemory = false;
    book.text = imported.text;
    book.fileSize = imported.fileSize;
    return true;
}

// Under the paint guard: the old text and table go, the new ones come.
void replaceDocument(LoadedBook& book)
{
    dropFoundText();
    releaseDocumentText(gDocument);
    gDocument = book.text;
    takeLayout(book.table, book.width);
}

// The line holding the reading position on top, at rest.
void placeAtRest()
{
    placeReadingPosition();
    gViewport.firstLineY = kTopMargin;
}

void setTitle()
{
    char title[16 + kPathBytes];
    wsprintfA(title, "%s - %s", kProgramName, gBook.currentFileName);
    SetWindowTextA(gApp.mainWindow, title);
}

// The name part of a path as the title and the settings know the book.
bool nameOf(const char* path, char (&name)[kPathBytes])
{
    char full[kPathBytes];
    char* namePart = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof full, full, &namePart);
    if (length == 0 || length >= sizeof full)
        return false;
    std::strcpy(name, namePart ? namePart : "");
    return true;
}

// The encoding the book's record remembers, for a book about to open: the
// one on screen may have been re-encoded since its record was last saved.
uint32_t rememberedChoice(const char* name, uint32_t fileSize)
{
    if (gBook.bookLoaded && fileSize == gBook.bookFileSize && std::strcmp(name, gBook.currentFileName) == 0)
        return gBook.encodingChoice;
    return savedEncodingChoice(gSettingsFile, name, uint32_t(std::strlen(name)), fileSize);
}

EncodingRequest openRequest(uint32_t choice)
{
    // A value no version of this program writes is no choice.
    if (choice > kEncodingFound && choice <= kEncodingFound + 1 + uint32_t(TextEncoding::Utf8))
        return {true, TextEncoding(choice - 1), gOptions.findEncoding};
    return {false, TextEncoding::Ansi, gOptions.findEncoding};
}

uint32_t choiceOf(TextEncoding encoding)
{
    return 1 + uint32_t(encoding);
}

// Between UTF-8 and a single-byte encoding the text changes its length:
// the place keeps its share of the text. Otherwise it stays exact.
void keepPlaceAcross(TextEncoding from, TextEncoding to, uint32_t oldLength, uint32_t newLength)
{
    if ((from == TextEncoding::Utf8) == (to == TextEncoding::Utf8) || oldLength == 0)
        return;
    const uint64_t offset = gViewport.readingOffset;
    gViewport.readingOffset = uint32_t(offset * newLength / oldLength);
}

// A big book without room for its new text beside the one on screen: that
// one goes first, and the new one is read into its room. Should that fail
// too, the book is read again as it was, so the reader keeps it and only
// the message tells; should even that fail, the welcome text comes.
void readAgainInItsRoom(HANDLE file, const EncodingRequest& wanted, const EncodingRequest& asItWas)
{
    const uint32_t oldLength = gDocument.length;
    LoadedBook book = {};
    bool loaded = false;
    bool noMemory = false;
    // The place is recorded first, so it outlives even the worst case.
    std::strcpy(gBook.previousFileName, gBook.currentFileName);
    saveSettings();
    pauseAutoScroll();
    {
        MainThreadPaintHold hold;
        const WaitCursor wait(gBook.bookFileSize);
        dropFoundText();
        releaseDocumentText(gDocument);
        loaded = loadBook(file, wanted, book, noMemory);
        const EncodingRequest& got = loaded ? wanted : asItWas;
        if (!loaded)
            loaded = loadBook(file, asItWas, book, noMemory);
        if (loaded) {
            keepPlaceAcross(asItWas.encoding, got.encoding, oldLength, book.text.length);
            replaceDocument(book);
            gBook.currentEncoding = got.encoding;
            if (&got == &wanted)
                gBook.encodingChoice = choiceOf(wanted.encoding);
            gBook.bookFileSize = book.fileSize;
            placeAtRest();
        } else {
            gBook.bookLoaded = false;
            gBook.currentEncoding = TextEncoding::Ansi;
            showWelcomeText();
            setUntitledTitle();
        }
        showEncodingMarks();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    resumeAutoScroll();
    if (gBook.currentEncoding != wanted.encoding || !gBook.bookLoaded)
        showOpenError();
}

} // namespace

void setUntitledTitle()
{
    char title[64];
    wsprintfA(title, "%s - %s", kProgramName, "Без имени");
    SetWindowTextA(gApp.mainWindow, title);
}

void showEncodingMarks()
{
    HMENU encodings = GetSubMenu(gApp.menu, 1);
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE;
    for (UINT position = 0; position <= UINT(TextEncoding::Utf8); ++position) {
        item.fState = position == UINT(gBook.currentEncoding) ? MFS_CHECKED : 0;
        SetMenuItemInfoA(encodings, position, TRUE, &item);
    }
    CheckMenuItem(encodings, IDM_ENC_AUTO, MF_BYCOMMAND | (gOptions.findEncoding ? MF_CHECKED : MF_UNCHECKED));
}

void toggleFindEncoding()
{
    gOptions.findEncoding = !gOptions.findEncoding;
    showEncodingMarks();
}

void showOpenError()
{
    char text[128] = {};
    LoadStringA(gApp.instance, IDS_OPEN_ERROR, text, sizeof text);
    messageBox(gApp.mainWindow, text, kMessageCaption, MB_OK | MB_ICONHAND);
}

bool chooseBookFile(char (&path)[kPathBytes])
{
    std::strcpy(path, gBook.currentPath);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = gApp.mainWindow;
    dialog.lpstrFilter = "Текстовые файлы\0*.txt\0Любые файлы\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = "Открыть";
    dialog.Flags = OFN_HIDEREADONLY;
    return GetOpenFileNameA(&dialog) != 0;
}

void openBook()
{
    char path[kPathBytes];
    if (chooseBookFile(path))
        openBookAt(path);
}

bool openBookAt(const char* path)
{
    char name[kPathBytes];
    if (std::strlen(path) >= kPathBytes || !nameOf(path, name)) {
        showOpenError();
        return false;
    }
    HANDLE file = openBookFile(path);
    if (file == INVALID_HANDLE_VALUE) {
        showOpenError();
        return false;
    }
    // The key's size is the file's real size, whatever the import makes of it.
    const DWORD size = GetFileSize(file, nullptr);
    const uint32_t choice = rememberedChoice(name, size);
    LoadedBook book = {};
    bool loaded = false;
    {
        const WaitCursor wait(size);
        bool noMemory = false;
        loaded = loadBook(file, openRequest(choice), book, noMemory);
    }
    CloseHandle(file);
    if (!loaded) {
        showOpenError();
        return false;
    }

    pauseAutoScroll();
    {
        MainThreadPaintHold hold;
        // The book being left is recorded under its own name and size.
        std::strcpy(gBook.previousFileName, gBook.currentFileName);
        saveSettings();
        replaceDocument(book);
        std::strcpy(gBook.currentPath, path);
        std::strcpy(gBook.currentFileName, name);
        gBook.bookFileSize = book.fileSize;
        gBook.bookLoaded = true;
        setTitle();
        gBook.currentEncoding = book.encoding;
        gBook.encodingChoice = choice;
        forgetLayoutFailure();
        showEncodingMarks();
        loadSettings();
        updateRecentFiles(gBook.currentPath);
        placeAtRest();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    resumeAutoScroll();
    return true;
}

void reencodeBook(TextEncoding encoding)
{
    // The welcome text is never converted, whatever was chosen before.
    const TextEncoding onScreen = gBook.bookLoaded ? gBook.currentEncoding : TextEncoding::Ansi;
    gBook.currentEncoding = encoding;
    showEncodingMarks();
    // The mark goes back to the text that stays on screen.
    auto refuse = [onScreen] {
        gBook.currentEncoding = onScreen;
        showEncodingMarks();
        showOpenError();
    };
    HANDLE file = gBook.currentPath[0] ? openBookFile(gBook.currentPath) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        refuse();
        return;
    }
    LoadedBook book = {};
    bool loaded = false;
    bool noMemory = false;
    const DWORD size = GetFileSize(file, nullptr);
    const EncodingRequest wanted = {true, encoding, false};
    {
        const WaitCursor wait(size);
        loaded = loadBook(file, wanted, book, noMemory);
    }
    // Only the file the book on screen was read from, as large as it was
    // then, is sure to be read again if the new text fails.
    if (!loaded && noMemory && gBook.bookLoaded && size == gBook.bookFileSize) {
        readAgainInItsRoom(file, wanted, {true, onScreen, false});
        CloseHandle(file);
        return;
    }
    CloseHandle(file);
    if (!loaded) {
        refuse();
        return;
    }
    pauseAutoScroll();
    {
        MainThreadPaintHold hold;
        keepPlaceAcross(onScreen, encoding, gDocument.length, book.text.length);
        gBook.encodingChoice = choiceOf(encoding);
        replaceDocument(book);
        gBook.bookFileSize = book.fileSize;
        gBook.bookLoaded = true;
        placeAtRest();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    resumeAutoScroll();
}
