// The book on screen: opening it, reading it again in another encoding,
// and what the rest of the program knows of it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/codepages.h"

// A path or name as the program keeps it (persist/stored_names.h: Windows-1251,
// or UTF-8 behind its mark) and its terminator: a long path in UTF-8 and an
// archive's entry name behind it.
constexpr uint32_t kPathBytes = 2048;
// The longest path a road from outside hands in, in UTF-16 units.
constexpr uint32_t kWidePathMax = 1024;

struct BookState {
    char currentPath[kPathBytes];
    char currentFileName[kPathBytes];
    char previousFileName[kPathBytes];
    uint32_t bookFileSize;
    bool bookLoaded;
    TextEncoding currentEncoding;
    // What the book's record keeps: kEncodingFound, or 1 + the encoding the
    // reader chose for this book, which every later open of it takes.
    uint32_t encodingChoice;
};

extern BookState gBook;

// The open dialog, starting at the book on screen; false when cancelled.
bool chooseBookFile(std::wstring& path);
// The open command: the dialog, then openBookAt.
void openBook();
// Opens the book at `path` in place of the one on screen; a book that
// cannot be read gets the open error and leaves the screen as it was. An
// archive's path may be followed by a backslash and an entry's name.
bool openBookAt(const wchar_t* path);
// The same for a path as the program keeps it (the recent list).
bool openBookAt(const char* stored);
void reencodeBook(TextEncoding encoding);
void showOpenError();
// "Zorvaline - Без имени", the title while no book is open.
void setUntitledTitle();
// Checks the Encoding menu's item of currentEncoding, unchecks the others,
// and checks the find-encoding option while it is on.
void showEncodingMarks();
// The find-encoding option: on, every later open finds the book's
// encoding from its bytes; off, books open as ANSI.
void toggleFindEncoding();
