#include "shell/book.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "base/app.h"
#include "base/message_box.h"
#include "base/test_hooks.h"
#include "base/wait_cursor.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/book_origin.h"
#include "shell/book_swap.h"
#include "shell/wide_path.h"
#include "shell/settings.h"
#include "shell/window_title.h"
#include "view/document.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

BookState gBook;

namespace {

// `noMemory` tells a book that would open with more memory from one that
// cannot be read; `zipError` an archive's entry that cannot be read.
bool loadBook(BookOrigin& origin, const EncodingRequest& request, LoadedBook& book, bool& noMemory,
              ZipError& zipError)
{
    noMemory = true;
    zipError = ZipError::None;
    if (testHook(TestHook::BookText))
        return false;
    ImportResult imported = {};
    if (!origin.import(request, imported, book.encoding, zipError)) {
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
void readAgainInItsRoom(BookOrigin& origin, const EncodingRequest& wanted, const EncodingRequest& asItWas)
{
    bool gotWanted = false;
    SwapRequest request;
    // The place is recorded first, so it outlives even the worst case.
    request.saveLeaving = true;
    request.readInItsRoom = [&](Incoming& incoming) {
        const WaitCursor wait(gBook.bookFileSize);
        bool noMemory = false;
        ZipError zipError;
        gotWanted = loadBook(origin, wanted, incoming.book, noMemory, zipError);
        if (!gotWanted && !loadBook(origin, asItWas, incoming.book, noMemory, zipError))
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

bool chooseBookFile(std::wstring& path)
{
    wchar_t file[kWidePathMax] = {};
    // An archive's book starts the dialog at the archive.
    std::wstring start = widePathOf(gBook.currentPath);
    if (gBook.bookLoaded && !start.empty() && GetFileAttributesW(start.c_str()) == INVALID_FILE_ATTRIBUTES)
        start = start.substr(0, start.rfind(L'\\'));
    if (start.size() < kWidePathMax)
        start.copy(file, start.size());
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = gApp.mainWindow;
    dialog.lpstrFilter = L"Книги (*.txt, *.zip)\0*.txt;*.zip\0Текстовые файлы\0*.txt\0Любые файлы\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = kWidePathMax;
    dialog.lpstrTitle = L"Открыть";
    dialog.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog))
        return false;
    path = file;
    return true;
}

void openBook()
{
    std::wstring path;
    if (chooseBookFile(path))
        openBookAt(path.c_str());
}

namespace {

void tellLoadFailure(ZipError zipError)
{
    if (isArchiveReason(zipError))
        showArchiveError(zipError);
    else
        showOpenError();
}

} // namespace

bool openBookAt(const char* stored)
{
    return openBookAt(widePathOf(stored).c_str());
}

bool openBookAt(const wchar_t* path)
{
    if (!path || !path[0] || std::wcslen(path) >= kWidePathMax) {
        showOpenError();
        return false;
    }
    BookOrigin origin;
    switch (origin.open(path)) {
    case BookOrigin::Outcome::Opened:
        break;
    case BookOrigin::Outcome::Told:
        return false;
    case BookOrigin::Outcome::Failed:
        showOpenError();
        return false;
    }
    const std::string stored = storedPathOf(origin.path());
    const std::string name = storedPathOf(origin.keyName());
    if (name.empty() || stored.size() >= kPathBytes || name.size() >= kPathBytes) {
        showOpenError();
        return false;
    }
    // The key's size is the file's real size, whatever the import makes of it.
    const uint32_t size = origin.keySize();
    const uint32_t choice = rememberedChoice(name.c_str(), size);
    LoadedBook book = {};
    bool loaded = false;
    ZipError zipError = ZipError::None;
    {
        const WaitCursor wait(size);
        bool noMemory = false;
        loaded = loadBook(origin, openRequest(choice), book, noMemory, zipError);
    }
    if (!loaded) {
        tellLoadFailure(zipError);
        return false;
    }

    Incoming incoming = {book, stored.c_str(), name.c_str(), choice, Placement::Saved};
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
    // An archive's book is read again from its entry, with no choice to make.
    BookOrigin origin;
    const BookOrigin::Outcome opened =
        gBook.bookLoaded ? origin.open(widePathOf(gBook.currentPath)) : BookOrigin::Outcome::Failed;
    if (opened != BookOrigin::Outcome::Opened) {
        markOnScreen();
        if (opened == BookOrigin::Outcome::Failed)
            showOpenError();
        return;
    }
    LoadedBook book = {};
    bool loaded = false;
    bool noMemory = false;
    ZipError zipError = ZipError::None;
    const uint32_t size = origin.keySize();
    const EncodingRequest wanted = {true, encoding, false};
    {
        const WaitCursor wait(size);
        loaded = loadBook(origin, wanted, book, noMemory, zipError);
    }
    markOnScreen();
    // Only the file the book on screen was read from, as large as it was
    // then, is sure to be read again if the new text fails.
    if (!loaded && noMemory && size == gBook.bookFileSize) {
        readAgainInItsRoom(origin, wanted, {true, onScreen, false});
        return;
    }
    if (!loaded) {
        tellLoadFailure(zipError);
        return;
    }
    Incoming incoming = {book, gBook.currentPath, gBook.currentFileName, choiceOf(encoding), Placement::Kept};
    SwapRequest request;
    request.ready = &incoming;
    swapBook(request);
}
