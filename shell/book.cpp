#include "shell/book.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "base/app.h"
#include "base/message_box.h"
#include "base/test_hooks.h"
#include "base/wait_cursor.h"
#include "engine/encoding_detect.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/book_swap.h"
#include "shell/mapped_file_source.h"
#include "shell/settings.h"
#include "shell/window_title.h"
#include "view/document.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

BookState gBook;

namespace {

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

// A big book without room for its new text beside the one on screen: that
// one goes first, and the new one is read into its room. Should that fail
// too, the book is read again as it was, so the reader keeps it and only
// the message tells; should even that fail, the welcome text comes.
void readAgainInItsRoom(HANDLE file, const EncodingRequest& wanted, const EncodingRequest& asItWas)
{
    bool gotWanted = false;
    SwapRequest request;
    // The place is recorded first, so it outlives even the worst case.
    request.saveLeaving = true;
    request.readInItsRoom = [&](Incoming& incoming) {
        const WaitCursor wait(gBook.bookFileSize);
        bool noMemory = false;
        gotWanted = loadBook(file, wanted, incoming.book, noMemory);
        if (!gotWanted && !loadBook(file, asItWas, incoming.book, noMemory))
            return false;
        incoming.path = gBook.currentPath;
        incoming.name = gBook.currentFileName;
        incoming.encodingChoice = gotWanted ? choiceOf(wanted.encoding) : gBook.encodingChoice;
        incoming.placement = Placement::Kept;
        return true;
    };
    swapBook(request);
    if (!gotWanted)
        showOpenError();
}

} // namespace

void setUntitledTitle()
{
    showWindowTitle(L"Без имени");
}

void showEncodingMarks()
{
    HMENU encodings = GetSubMenu(gApp.menu, 1);
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE;
    for (UINT position = 0; position <= UINT(TextEncoding::Utf8); ++position) {
        item.fState = position == UINT(gBook.currentEncoding) ? MFS_CHECKED : 0;
        SetMenuItemInfoW(encodings, position, TRUE, &item);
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
    wchar_t text[128] = {};
    LoadStringW(gApp.instance, IDS_OPEN_ERROR, text, 128);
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

    Incoming incoming = {book, path, name, choice, Placement::Saved};
    SwapRequest request;
    request.ready = &incoming;
    request.saveLeaving = true;
    swapBook(request);
    return true;
}

void reencodeBook(TextEncoding encoding)
{
    // The welcome text is no book: there is nothing to read again.
    const TextEncoding onScreen = gBook.currentEncoding;
    gBook.currentEncoding = encoding;
    showEncodingMarks();
    // The mark goes back to the text that stays on screen, and into the
    // swap as the encoding of the text it replaces.
    auto markOnScreen = [onScreen] {
        gBook.currentEncoding = onScreen;
        showEncodingMarks();
    };
    HANDLE file = gBook.bookLoaded ? openBookFile(gBook.currentPath) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        markOnScreen();
        showOpenError();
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
    markOnScreen();
    // Only the file the book on screen was read from, as large as it was
    // then, is sure to be read again if the new text fails.
    if (!loaded && noMemory && size == gBook.bookFileSize) {
        readAgainInItsRoom(file, wanted, {true, onScreen, false});
        CloseHandle(file);
        return;
    }
    CloseHandle(file);
    if (!loaded) {
        showOpenError();
        return;
    }
    Incoming incoming = {book, gBook.currentPath, gBook.currentFileName, choiceOf(encoding), Placement::Kept};
    SwapRequest request;
    request.ready = &incoming;
    swapBook(request);
}
